#include "linux/huevideo/job/key_placement.h"

#include <algorithm>
#include <cmath>

#include "core/keylist/quoted_word.h"

namespace {

bool anyTimed(const std::vector<ClipKey>& keys) {
    for (const ClipKey& key : keys)
        if (key.unit == KeyTimeUnit::Millisecond)
            return true;
    return false;
}

} // namespace

int64_t lastFrameTimed(const std::vector<ClipKey>& keys) {
    int64_t last = -1;
    if (anyTimed(keys))
        for (const ClipKey& key : keys)
            if (key.unit == KeyTimeUnit::Frame && key.entry.time != 0)
                last = std::max<int64_t>(last, key.entry.time);
    return last;
}

PlacedKeys placeClipKeys(const std::vector<ClipKey>& keys, const std::vector<uint32_t>& frameTimes) {
    PlacedKeys placed;
    if (keys.empty())
        return placed;
    placed.milliseconds = anyTimed(keys);
    const uint64_t lastFrame = frameTimes.empty() ? 0 : frameTimes.size() - 1;
    const double interval = lastFrame == 0 ? 0.0 : double(frameTimes.back()) / double(lastFrame);
    // (frame 0 is at 0 ms: it needs no times)
    const auto timeOfFrame = [&](uint32_t frame) -> uint64_t {
        if (frame == 0 || frameTimes.empty())
            return 0;
        if (frame <= lastFrame)
            return frameTimes[frame];
        return frameTimes.back() + uint64_t(std::llround(double(frame - lastFrame) * interval));
    };
    const ClipKey* before = nullptr;
    for (const ClipKey& key : keys) {
        uint64_t time = key.entry.time;
        if (placed.milliseconds && key.unit == KeyTimeUnit::Frame)
            time = timeOfFrame(key.entry.time);
        if (time > UINT32_MAX) {
            placed.error = "key " + quotedPiece(key.text) + ": frame " + std::to_string(key.entry.time) +
                           " comes after the longest time the filter counts";
            placed.keys.clear();
            return placed;
        }
        if (!placed.keys.empty() && time < placed.keys.back().time) {
            const std::string at = key.unit == KeyTimeUnit::Frame ? " (frame " + std::to_string(key.entry.time) +
                                                                        ", at " + formatSeconds(uint32_t(time)) + " s)"
                                                                  : "";
            placed.error = "key " + quotedPiece(key.text) + at + " comes before the key " + quotedPiece(before->text) +
                           " in this clip";
            placed.keys.clear();
            return placed;
        }
        placed.keys.push_back(KeyEntry{uint32_t(time), key.entry.hueShift, key.entry.saturationShift});
        before = &key;
    }
    return placed;
}

std::vector<std::string> keysPastTheEnd(const std::vector<ClipKey>& keys, const PlacedKeys& placed, uint32_t end) {
    std::vector<std::string> past;
    for (size_t i = 0; i < placed.keys.size() && i < keys.size(); ++i)
        if (placed.keys[i].time > end)
            past.push_back(keys[i].text);
    return past;
}

PlacedPicture placePictureKeys(const std::vector<ClipKey>& keys, const ClipKey& time) {
    PlacedPicture placed;
    placed.time = time.entry.time;
    bool frames = false, timed = false;
    for (const ClipKey& key : keys) {
        // (time 0 is frame 0 either way)
        if (key.entry.time != 0)
            (key.unit == KeyTimeUnit::Frame ? frames : timed) = true;
        placed.keys.push_back(key.entry);
    }
    if (frames && timed) {
        placed.error =
            "--keys: a picture has no frame rate to place keys by frame among keys by time: give every key's "
            "time one way";
    } else if (time.entry.time != 0 && time.unit == KeyTimeUnit::Frame && timed) {
        placed.error =
            "--time " + quotedWord(time.text) + " counts frames but the keys give times; give a time such as 1.5";
    } else if (time.entry.time != 0 && time.unit == KeyTimeUnit::Millisecond && (frames || keys.empty())) {
        placed.error = "--time " + quotedWord(time.text) + " gives a time but the " +
                       (keys.empty() ? "filter's own keys count" : "keys count") + " frames; give a frame number";
    }
    if (!placed.error.empty())
        placed.keys.clear();
    return placed;
}
