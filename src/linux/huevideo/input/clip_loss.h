// What of a clip the job's one pass could read, against the length the
// clip states: the line told for a damaged or cut-short file.
#pragma once
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

#include "linux/huevideo/input/frame_clock.h"
#include "linux/huevideo/input/media_input.h"

// The span of the frames decoded, from the first's time to the last's end,
// and the frames missing from it where the stream keeps a constant rate.
class FrameSpan {
public:
    // Frames in `timeBase`, at `frameRate` where they keep one ({0, 1}: no
    // rate known, so no gaps are counted).
    FrameSpan(AVRational timeBase, AVRational frameRate);
    // The decoded frames in the order shown.
    void add(const AVFrame& frame);
    // 0 before any frame with a time.
    double seconds() const;
    // The frames that gaps between those decoded leave out, where every step
    // from frame to frame is a whole number of frames and at most one in ten
    // is a gap (a variable rate whose steps happen to be whole numbers, such
    // as 30 frames a second then 10, has far more); else 0.
    uint64_t missingFrames() const;

private:
    AVRational timeBase_;
    double step_ = 0; // one frame, in the time base
    int64_t first_ = AV_NOPTS_VALUE, end_ = AV_NOPTS_VALUE, last_ = AV_NOPTS_VALUE;
    uint64_t steps_ = 0, gaps_ = 0, missing_ = 0, irregular_ = 0;
};

struct ClipReading {
    uint64_t frames = 0;
    uint64_t missingFrames = 0; // in gaps of a constant rate
    uint64_t backwards = 0;     // frames whose times ran backwards (see frame_clock.h)
    BackwardsTime firstBackwards;
    AVRational timeBase = {1, 1}; // the video stream's
    InputDamage damage;
    // The decoded frames' span and the length the container states, in
    // seconds (negative where it states none).
    double decodedSeconds = 0, statedSeconds = -1;
};

// What was lost, as one line's words ("37 frames of about 75 ...") or empty
// when the clip is whole: damage counted, frames missing in gaps, or frames
// ending well before the stated length.
std::string describeLoss(const ClipReading& reading, double frameRate);

// What was lost of the streams beside the video ("3 damaged packets of the
// other streams, 1 of them left out"), or empty.
std::string describeOtherLoss(const InputDamage& damage);

// A clip whose video stream gave no frame: a failure at "decode" naming
// `subject`, saying whether its frames were damaged or it holds none.
[[noreturn]] void failForNoFrames(const std::string& subject, const InputDamage& damage);
