// Frames in flight: one thread reads frames in order, workers filter whole
// frames, each on its own, and one thread puts them out in order, all at
// once. A bounded ring of slots holds the frames between the three.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/vfhost/mapped_file.h"

// One frame on its way through: packed pixels, top row first.
struct FrameSlot {
    uint64_t index = 0; // in the input, from 0
    uint32_t time = 0;  // the time the frame is filtered at
    const uint8_t* in = nullptr;
    uint8_t* out = nullptr;      // may be `in`
    uint32_t ringSlot = 0;       // where `in` lies in a shared ring of frames
    std::vector<uint8_t> buffer; // the slot's own bytes, for streams
    FileView inView, outView;    // for mapped files
};

// Where frames come from. next() runs on the reading thread, frame after
// frame; release() on the writing thread once the frame is out.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Fills the slot's `time` and `in` with the frame `slot.index`; false at
    // the end of the input. Fails for bad input.
    virtual bool next(FrameSlot& slot) = 0;
    virtual void release(FrameSlot& slot) { slot.inView.reset(); }
};

// Where frames go. prepare() runs on the reading thread after next(); put()
// on the writing thread, frame after frame, in input order.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Sets the slot's `out`.
    virtual void prepare(FrameSlot& slot) = 0;
    virtual void put(FrameSlot& slot) = 0;
};

// Filters `slot.in` into `slot.out` on worker `worker` (0 .. workers - 1);
// a worker filters one frame at a time.
typedef std::function<void(FrameSlot& slot, unsigned worker)> FrameFilter;

struct PipelineShape {
    unsigned workers = 1;
    unsigned slots = 3; // frames in flight, at least 2
};

// The shape for `threads` workers and frames that each hold `slotBytes` of
// memory or address space while in flight: at most twice as many frames as
// workers, and within what a 32-bit process can spare. Frames copied in from
// a stream (`streamed`) get one slot beyond the workers' and the two ends':
// more would only make the frames go through memory instead of the cache,
// since a stream cannot be read ahead faster than it comes.
PipelineShape pipelineShapeFor(unsigned threads, uint64_t slotBytes, bool streamed = false);

// The workers a command runs when not told: one per processor up to 8, past
// which the frames' memory traffic, not the filter, sets the pace and more
// workers only wait on each other.
unsigned defaultWorkerCount();

// Runs every frame of `source` through `filter` into `sink`; `written` is
// told the count of frames put out after each (on the writing thread).
// Returns the number of frames. A failure anywhere stops every thread and
// is thrown (a HostFailure) once they have all stopped; of several, the
// one of the earliest frame.
uint64_t runFramePipeline(FrameSource& source, FrameSink& sink, const FrameFilter& filter, PipelineShape shape,
                          const std::function<void(uint64_t)>& written);

// The processors the system gives this process.
unsigned processorCount();
