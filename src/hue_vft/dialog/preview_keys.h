// The key pair the preview interpolates between at the preview's time.
// Pure: used by the dialog and tested on its own.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

struct PreviewPair {
    const Key* from; // null when `to` is the sequence's first key: its option is copied whole
    const Key* to;   // null only for a sequence without keys
};

// Walks the keys from the first, at most `count` of them, and stops at the
// first key later than `time` or at the end key (a key at endTime); without
// such a key, the last key. That key ends the pair, the key before it begins it.
inline PreviewPair findPreviewPair(const KeySeq& seq, uint32_t time) {
    if (seq.keys == nullptr || seq.count <= 0)
        return {nullptr, nullptr};
    const Key* found = seq.keys + (seq.count - 1);
    for (int32_t i = 0; i < seq.count; ++i) {
        const Key* key = seq.keys + i;
        if (key->time > time || key->time == seq.endTime) {
            found = key;
            break;
        }
    }
    return {found == seq.keys ? nullptr : found - 1, found};
}
