#include "linux/huesatkeys/key_track.h"

#include <algorithm>

#include "core/keys/key_proc.h"

KeyTrack keyTrackOf(const std::vector<KeyEntry>& entries) {
    KeyTrack track;
    track.options.resize(entries.size());
    track.keys.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        track.options[i] = HueOption{};
        track.options[i].hueShift = entries[i].hueShift;
        track.options[i].saturationShift = entries[i].saturationShift;
        track.keys[i] = Key{entries[i].time, &track.options[i]};
    }
    return track;
}

HueOption optionAtTime(const KeyTrack& track, uint32_t time) {
    const std::vector<Key>& keys = track.keys;
    if (time < keys.front().time)
        return *keys.front().option;
    if (time >= keys.back().time)
        return *keys.back().option;
    const auto later = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](uint32_t t, const Key& key) { return t < key.time; });
    HueOption option = {};
    HueOption* target = &option;
    if (hueKeyProc(KEY_INTERPOLATE, time, &target, &*(later - 1), &*later) == 0)
        return *later->option;
    return option;
}
