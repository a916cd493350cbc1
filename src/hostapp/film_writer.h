// Where the demonstration film's frames go: an uncompressed AVI video
// (through the system's AVI library), or a raw bgr24 stream.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

class FilmWriter {
public:
    virtual ~FilmWriter() = default;
    // One frame: 24-bit bottom-up rows as the filter renders them.
    virtual void addFrame(const uint8_t* bits, const BITMAPINFOHEADER& format) = 0;
    // Completes the output; until then nothing is in place.
    virtual void finish() = 0;
};

// By the output's name: "-" (standard output), .bgr or .raw for a raw stream,
// .avi for a video of `framesPerSecond`. Fails, naming the path, for others.
std::unique_ptr<FilmWriter> openFilmWriter(const std::string& path, uint32_t framesPerSecond);
