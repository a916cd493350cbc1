// Frames shared with the program that runs this one: a file holding a ring
// of frame slots, which both programs map, and a short message a frame on
// each pipe instead of the frame itself. The caller puts a frame in a free
// slot and names the slot (after the frame's time, for a timed stream) on
// standard input; the frame is filtered in place, and the slot's number
// comes back on standard output once it has been, in the order given. A
// slot named again before it came back is the caller's fault.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/vfhost/frame_pipeline.h"
#include "host/vfhost/raw_stream.h"

constexpr size_t kRingSlotBytes = 4; // a slot's number, little-endian

// The ring file mapped for reading and writing, whole.
class SharedRing {
public:
    // A failure unless `path` holds a whole number (at least one) of frames of
    // `frameBytes`, within what this process can map.
    SharedRing(const std::string& path, size_t frameBytes);
    ~SharedRing();
    SharedRing(const SharedRing&) = delete;
    SharedRing& operator=(const SharedRing&) = delete;

    uint32_t slots() const { return slots_; }
    uint8_t* slot(uint32_t k) const { return base_ + size_t(k) * frameBytes_; }
    const std::string& name() const { return path_; }

private:
    std::string path_;
    size_t frameBytes_;
    uint32_t slots_ = 0;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    uint8_t* base_ = nullptr;
};

// The frames named on standard input, each in its slot of the ring.
class RingFrames : public FrameSource {
public:
    RingFrames(const SharedRing& ring, const RawFormat& format);
    bool next(FrameSlot& slot) override;
    void release(FrameSlot&) override {}

private:
    const SharedRing& ring_;
    RawFormat format_;
    HANDLE input_;
};

// Filters each frame in its slot and names the slot on standard output.
class RingSink : public FrameSink {
public:
    RingSink();
    void prepare(FrameSlot& slot) override { slot.out = const_cast<uint8_t*>(slot.in); }
    void put(FrameSlot& slot) override;

private:
    HANDLE output_;
};
