// What of a clip the job's one pass could read, against the length the
// clip states: the line told for a damaged or cut-short file.
#pragma once
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

#include "linux/huevideo/input/media_input.h"

// The span of the frames decoded, from the first's time to the last's end.
class FrameSpan {
public:
    void add(const AVFrame& frame);
    // In seconds of `timeBase`; 0 before any frame with a time.
    double seconds(AVRational timeBase) const;

private:
    int64_t first_ = AV_NOPTS_VALUE, end_ = AV_NOPTS_VALUE;
};

struct ClipReading {
    uint64_t frames = 0;
    InputDamage damage;
    // The decoded frames' span and the length the container states, in
    // seconds (negative where it states none).
    double decodedSeconds = 0, statedSeconds = -1;
};

// What was lost, as one line's words ("37 frames of about 75 ...") or empty
// when the clip is whole: damage counted, or frames ending well before the
// stated length.
std::string describeLoss(const ClipReading& reading, double frameRate);

// A clip whose video stream gave no frame: a failure at "decode" naming
// `subject`, saying whether its frames were damaged or it holds none.
[[noreturn]] void failForNoFrames(const std::string& subject, const InputDamage& damage);
