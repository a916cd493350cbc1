#include "linux/huevideo/job/clip_keys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/keylist/quoted_word.h"
#include "linux/huevideo/input/clip_loss.h"
#include "linux/huevideo/input/played_frames.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/notes.h"

namespace {

// Only a key by frame among keys by time needs the clip read first, as far
// as that frame.
PlacedKeys placeKeysByTime(const JobOptions& options, int videoIndex) {
    std::vector<uint32_t> frameTimes;
    const int64_t lastTimed = lastFrameTimed(options.keys);
    if (lastTimed >= 0) {
        const PlayedFrames played = countPlayedFrames(
            options.input, videoIndex, uint64_t(lastTimed), true,
            "its keys by frame among keys by time are placed at those frames' times", options.sequence);
        if (!played.timesCounted)
            failAt(Stage::Decode, options.input, "the clip lasts longer than keys by time can reach (49 days)");
        frameTimes = played.times;
    }
    PlacedKeys placed = placeClipKeys(options.keys, frameTimes);
    if (!placed.error.empty())
        failAt(Stage::CommandLine, "--keys", placed.error + " (" + options.input + ")");
    return placed;
}

} // namespace

ClipKeys placeKeysOnClip(const JobOptions& options, int videoIndex) {
    ClipKeys keys;
    keys.placed = placeKeysByTime(options, videoIndex);
    if (options.keys.empty()) {
        const PlayedFrames played =
            countPlayedFrames(options.input, videoIndex, UINT64_MAX, false,
                              "the filter's own keys are placed on its length", options.sequence);
        if (played.frames == 0)
            failForNoFrames(options.input, played.damage);
        if (played.frames > UINT32_MAX)
            failAt(Stage::Decode, options.input, "more frames than the filter's times can count");
        keys.clipFrames = uint32_t(played.frames);
    }
    return keys;
}

void warnOfKeysPastTheEnd(const JobOptions& options, const PlacedKeys& placed, uint64_t lastFrame,
                          uint32_t lastMilliseconds) {
    const uint32_t end = placed.milliseconds ? lastMilliseconds : uint32_t(std::min<uint64_t>(lastFrame, UINT32_MAX));
    const std::vector<std::string> past = keysPastTheEnd(options.keys, placed, end);
    if (past.empty())
        return;
    // The keys past the end are the list's last ones: the first and last named.
    const std::string keys = past.size() == 1 ? "the key " + quotedPiece(past[0]) + " lies"
                                              : std::to_string(past.size()) + " keys, " + quotedPiece(past.front()) +
                                                    " to " + quotedPiece(past.back()) + ", lie";
    warn(options.input + ": " + keys + " past the clip's last frame (frame " + std::to_string(lastFrame) + ", at " +
         formatSeconds(lastMilliseconds) + " s)");
}
