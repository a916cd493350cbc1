#include "linux/huevideo/input/frame_clock.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

int64_t FrameClock::place(int64_t bestEffort, int64_t duration) {
    int64_t pts = bestEffort;
    if (pts == AV_NOPTS_VALUE) {
        pts = last_ == AV_NOPTS_VALUE ? 0 : last_ + std::max<int64_t>(lastDuration_, 1);
    } else {
        // The clip's own times rose past the frame that ran backwards: that
        // frame alone was out of place.
        if (justBack_ && bestEffort + offsetBefore_ > last_)
            offset_ = offsetBefore_;
        justBack_ = false;
        pts = bestEffort + offset_;
        // Against the last frame's time before a tie moved it a tick on, so
        // that three or more frames at one time are ties, not damage.
        if (lastTied_ != AV_NOPTS_VALUE && pts < lastTied_) {
            if (backwards_++ == 0)
                firstBackwards_ = BackwardsTime{placed_, bestEffort, lastOwn_};
            const int64_t step = duration > 0 ? duration : std::max<int64_t>(lastDuration_, 1);
            offsetBefore_ = offset_;
            justBack_ = true;
            offset_ = last_ + step - bestEffort;
            pts = last_ + step;
        }
        lastOwn_ = bestEffort;
    }
    // A frame at the time of the one before keeps that time for its keys.
    const bool sharesTime = lastTied_ != AV_NOPTS_VALUE && bestEffort != AV_NOPTS_VALUE && pts == lastTied_;
    lastTied_ = pts;
    if (last_ != AV_NOPTS_VALUE && pts <= last_)
        pts = last_ + 1;
    if (!sharesTime)
        lastKeyTime_ = pts;
    if (first_ == AV_NOPTS_VALUE)
        first_ = pts;
    last_ = pts;
    lastDuration_ = duration;
    ++placed_;
    return pts;
}

bool FrameClock::milliseconds(uint32_t& time) const {
    const int64_t ms = av_rescale_q_rnd(lastKeyTime_ - first_, timeBase_, AVRational{1, 1000},
                                        AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (ms < 0 || ms > int64_t(UINT32_MAX))
        return false;
    time = uint32_t(ms);
    return true;
}
