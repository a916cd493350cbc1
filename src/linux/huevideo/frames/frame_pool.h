// Frames of one format and size whose planes are used again: a frame's
// planes go back to the pool when its last reference goes (the encoder's
// included), so that a job makes its frames' memory once, not a frame at a
// time, and the system does not clear fresh pages for every frame.
#pragma once
#include <cstddef>

extern "C" {
#include <libavutil/buffer.h>
}

#include "linux/huevideo/job/av_handles.h"

class FramePool {
public:
    // Throws std::bad_alloc where FFmpeg has no pool; a size or format it
    // cannot lay out gives frames of nothing (take() fails).
    FramePool(AVPixelFormat format, int width, int height);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // A frame of the pool's format and size with its planes (their contents
    // whatever they were), or null where there is no memory for one.
    FrameHandle take();

private:
    AVPixelFormat format_;
    int width_, height_;
    int linesize_[4] = {0, 0, 0, 0};
    size_t planeBytes_[4] = {0, 0, 0, 0};
    AVBufferPool* pools_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Memory for a plane: aligned for any vector unit, and where it is large,
// on the system's huge pages where it gives them (fewer page faults and
// fewer misses of the address cache on every pass over the frame).
AVBufferRef* planeMemory(size_t bytes);
