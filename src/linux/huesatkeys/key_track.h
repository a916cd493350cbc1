// A clip's keys as the host program renders them, in milliseconds: the
// option in force at any time, through the key procedure's interpolation.
#pragma once
#include <cstdint>
#include <vector>

#include "core/abi/option.h"
#include "core/keylist/key_list.h"

// Its keys point into its own records: it moves, but is never copied.
struct KeyTrack {
    std::vector<HueOption> options; // one record per key
    std::vector<Key> keys;          // times never falling; each points into options

    KeyTrack() = default;
    KeyTrack(KeyTrack&&) = default;
    KeyTrack& operator=(KeyTrack&&) = default;
};

// At least one entry.
KeyTrack keyTrackOf(const std::vector<KeyEntry>& entries);

// Before the first key its options, from the last key on the last key's;
// between, the key procedure's interpolation of the first key later than
// `time` with the key before it (so that at two keys of one time, a cut, the
// later one holds from that time on).
HueOption optionAtTime(const KeyTrack& track, uint32_t time);
