// A pass over a clip before the work, only where the keys need one: the
// filter's own keys are placed on the clip's length, and a key by frame
// among keys by time at that frame's time. The container's own count is no
// measure of the frames played (an edit list or a trim hides packets, a
// decoder drops the frames before the first it can show, damage loses some),
// so the frames are decoded, their pixels as cheaply as the decoder allows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "linux/huevideo/input/media_input.h"

struct PlayedFrames {
    uint64_t frames = 0;
    std::vector<uint32_t> times; // with `timed`: milliseconds from the first frame
    bool timesCounted = true;    // false: a frame came later than 49 days
    InputDamage damage;
};

// Stream `stream` of `path` (opened again: a failure at "demux" saying
// `why` where it is no file that can be read twice), up to and with frame
// `last` or to its end. With `sequence`, `path` is a sequence of pictures
// (see openMedia), which can be read again.
PlayedFrames countPlayedFrames(const std::string& path, int stream, uint64_t last, bool timed, const std::string& why,
                               bool sequence = false);
