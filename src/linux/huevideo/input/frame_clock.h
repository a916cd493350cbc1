// Each decoded frame's timestamp as the output gets it, and its time from
// the clip's first frame for keys by time: the same in the pass that counts
// the frames and in the one that filters them.
//
// Times that run backwards are damage (a packet's time rewritten, clips
// joined badly): a frame whose time comes before the last frame's is placed
// one frame after it, and the frames after it keep their own spacing from
// there on, so that the output's times always rise at the clip's own pace
// (instead of a run of frames a tick apart, which an encoder's coarser time
// base makes equal). If the next frame's time rises past the last one
// placed as it is, the frame was out of place alone, and the clip's own
// times go on. Which of two frames was wrong cannot be known without
// reading ahead: after one time too far ahead, the frames that follow come
// after it.
#pragma once
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

// The first frame whose time ran backwards, for the line that tells it.
struct BackwardsTime {
    uint64_t frame = 0;          // from 0, in the order decoded
    int64_t time = 0, after = 0; // its own time, and the frame's before, in the stream's time base
};

class FrameClock {
public:
    explicit FrameClock(AVRational timeBase) : timeBase_(timeBase) {}

    // The frame's best-effort timestamp (moved on past the times that ran
    // backwards, as above); for a frame without one, the frame before's
    // plus its duration (at least one tick); never at or before the frame
    // before's.
    int64_t place(int64_t bestEffort, int64_t duration);
    // The last placed frame's time from the first one's, in milliseconds
    // (rounded to nearest); false if it is past what the filter counts.
    // A frame at the same time as the one before shares its time here, as
    // ffmpeg's frei0r filter gives both that time's options (its output
    // timestamp is still a tick later).
    bool milliseconds(uint32_t& time) const;
    // How many frames' times ran backwards, and the first of them.
    uint64_t backwards() const { return backwards_; }
    const BackwardsTime& firstBackwards() const { return firstBackwards_; }

private:
    AVRational timeBase_;
    int64_t first_ = AV_NOPTS_VALUE, last_ = AV_NOPTS_VALUE, lastDuration_ = 0;
    int64_t lastKeyTime_ = AV_NOPTS_VALUE; // the last frame's time for keys
    int64_t lastOwn_ = AV_NOPTS_VALUE;     // the last frame's own time
    int64_t lastTied_ = AV_NOPTS_VALUE;    // the last frame's time before a tie moved it on
    // Added to the frames' own times since one ran backwards; the one before
    // it, while the next frame may still show that frame out of place alone.
    int64_t offset_ = 0, offsetBefore_ = 0;
    bool justBack_ = false;
    uint64_t placed_ = 0, backwards_ = 0;
    BackwardsTime firstBackwards_;
};
