// Raw video: frames of packed pixels, top row first, one frame after the
// other with nothing between them (ffmpeg's "-f rawvideo -pix_fmt bgr24" or
// "bgra"); in a timed stream each frame is preceded by its time.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/vfhost/output_file.h"

constexpr size_t kFrameTimeBytes = 4;

struct RawFormat {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 24; // 24: blue, green, red; 32: blue, green, red and a fourth byte
    bool timed = false;        // each frame preceded by its time, 4 bytes little-endian

    size_t frameBytes() const;
    // A frame with its time.
    size_t recordBytes() const { return frameBytes() + (timed ? kFrameTimeBytes : 0); }
};

// ffmpeg's name of the pixel format: "bgr24" or "bgra".
const char* rawPixelName(int32_t bitsPerPixel);
// The time that precedes a frame of a timed stream.
uint32_t frameTimeAt(const uint8_t* bytes);
// Where stream `name` ends `bytesIn` bytes into the record (time and frame)
// of frame `frame`: none of it (the stream ended between frames) and the
// whole record pass; anything between fails with one line saying where the
// stream was cut. Both ways of reading frames, mapped and streamed, check
// their ends here.
void refuseCutRecord(const std::string& name, const RawFormat& format, uint64_t frame, size_t bytesIn);

// Reads whole frames from a file, or from standard input for "-".
class RawInput {
public:
    RawInput(const std::string& path, const RawFormat& format);
    ~RawInput();
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

    // True with the next frame in `frame` (and, for a timed stream, its time
    // in `time`); false at the end of the stream. Fails when the stream ends
    // inside a time or a frame.
    bool readFrame(uint8_t* frame, uint32_t* time = nullptr);
    // The stream's name for messages.
    const std::string& name() const { return name_; }
    uint64_t framesRead() const { return framesRead_; }
    void close();

private:
    // Reads up to `count` bytes; fewer only at the end of the stream.
    size_t readUpTo(uint8_t* bytes, size_t count);

    std::string name_;
    RawFormat format_;
    size_t frameBytes_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool ownsFile_ = false;
    uint64_t framesRead_ = 0;
};

// Writes frames to a file that appears only when complete, or to standard
// output for "-".
class RawOutput {
public:
    explicit RawOutput(const std::string& path);
    void write(const uint8_t* bytes, size_t count);
    // Completes the output: puts the file in place (standard output is
    // written through at once).
    void commit();

private:
    std::string name_;
    std::unique_ptr<OutputFile> file_;
    HANDLE stdout_ = INVALID_HANDLE_VALUE;
};
