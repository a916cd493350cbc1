// Each decoded frame's timestamp as the output gets it, and its time from
// the clip's first frame for keys by time: the same in the pass that counts
// the frames and in the one that filters them.
#pragma once
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

class FrameClock {
public:
    explicit FrameClock(AVRational timeBase) : timeBase_(timeBase) {}

    // The frame's best-effort timestamp; for a frame without one, the frame
    // before's plus its duration (at least one tick); never at or before the
    // frame before's.
    int64_t place(int64_t bestEffort, int64_t duration);
    // The last placed frame's time from the first one's, in milliseconds
    // (rounded to nearest); false if it is past what the filter counts.
    bool milliseconds(uint32_t& time) const;

private:
    AVRational timeBase_;
    int64_t first_ = AV_NOPTS_VALUE, last_ = AV_NOPTS_VALUE, lastDuration_ = 0;
};
