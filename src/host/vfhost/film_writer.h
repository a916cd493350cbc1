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

// An AVI file stays below 2 GiB, the most its 32-bit sizes and offsets
// hold for every reader.
constexpr uint64_t kMaxAviFileBytes = 0x7FFFFFFF;

// The bytes of one uncompressed 24-bit frame, and of an AVI file of `frames`
// such frames (headers and index included, a little generously).
uint64_t aviFrameBytes(int32_t width, int32_t height);
uint64_t aviFileBytes(uint64_t frames, int32_t width, int32_t height);

// Fails, naming the path and the figure, when `path` is an AVI that `frames`
// frames of that size would take past kMaxAviFileBytes; raw outputs always fit.
void checkFilmFits(const std::string& path, uint64_t frames, int32_t width, int32_t height);

// Fails, naming the path and the figures, when a film of `frames` frames of
// that size is more than the disk that holds `path` has free (standard
// output always has room).
void checkFilmRoom(const std::string& path, uint64_t frames, int32_t width, int32_t height);

// By the output's name: "-" (standard output), .bgr or .raw for a raw stream,
// .avi for a video of `framesPerSecond`. Fails, naming the path, for others.
std::unique_ptr<FilmWriter> openFilmWriter(const std::string& path, uint32_t framesPerSecond);
