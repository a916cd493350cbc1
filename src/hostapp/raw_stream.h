// Raw video: frames of packed bgr24 pixels, top row first, one frame after
// the other with nothing between them (ffmpeg's "-f rawvideo -pix_fmt bgr24").
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "hostapp/output_file.h"

// Reads whole frames from a file, or from standard input for "-".
class RawInput {
public:
    RawInput(const std::string& path, size_t frameBytes);
    ~RawInput();
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

    // True with the next frame in `frame`; false at the end of the stream.
    // Fails when the stream ends inside a frame.
    bool readFrame(uint8_t* frame);
    // The stream's name for messages.
    const std::string& name() const { return name_; }
    uint64_t framesRead() const { return framesRead_; }
    void close();

private:
    std::string name_;
    FILE* file_ = nullptr;
    bool ownsFile_ = false;
    size_t frameBytes_;
    uint64_t framesRead_ = 0;
};

// Writes frames to a file that appears only when complete, or to standard
// output for "-".
class RawOutput {
public:
    explicit RawOutput(const std::string& path);
    void write(const uint8_t* bytes, size_t count);
    // Completes the output: flushes standard output, or puts the file in place.
    void commit();

private:
    std::string name_;
    std::unique_ptr<OutputFile> file_;
};

// The bytes of a frame of `width` x `height` bgr24 pixels.
size_t rawFrameBytes(int32_t width, int32_t height);
