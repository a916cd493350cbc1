// A video job's keys placed on its clip before the work, and the line that
// tells of keys past its end once the work is done.
#pragma once
#include <cstdint>

#include "linux/huevideo/job/job_options.h"
#include "linux/huevideo/job/key_placement.h"

struct ClipKeys {
    PlacedKeys placed;
    uint32_t clipFrames = 0; // the clip's length, counted only for the filter's own keys (0: not counted)
};

// The user's keys on the clip's time line; a failure at "command line" for
// keys that do not order there. Nothing of the clip is read before the work
// but where the keys need it: a key by frame among keys by time needs the
// clip read as far as that frame, and the filter's own keys are placed on
// its length, which only counting its frames tells exactly.
ClipKeys placeKeysOnClip(const JobOptions& options, int videoIndex);

// Keys past the clip's end are said in one line, once its last frame
// (`lastFrame`, at `lastMilliseconds`) is known.
void warnOfKeysPastTheEnd(const JobOptions& options, const PlacedKeys& placed, uint64_t lastFrame,
                          uint32_t lastMilliseconds);
