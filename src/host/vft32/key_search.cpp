/*
 * Picks a key by binary search over ascending key times: the key in force, or the later one of a
 * bracketing pair. The exported function chooses between them by span and hands back a pointer
 * into the sequence's own array.
 */
#include "host/vft32/key_search.h"

#include <algorithm>

#include "core/abi/vft32_host.h"

namespace {

// The index of the first key later than `time`, or count when there is none.
int32_t firstKeyAfter(const Key* keys, int32_t count, uint32_t time) {
    // Keys equal to `time` are passed over: with keys at 0, 10, 20, time 10 gives 2.
    const Key* found =
        std::upper_bound(keys, keys + count, time, [](uint32_t t, const Key& key) { return t < key.time; });
    return static_cast<int32_t>(found - keys);
}

} // namespace

KeyChoice keyInForce(const Key* keys, int32_t count, uint32_t time) {
    if (keys == nullptr || count < 1)
        return KeyChoice{-1, false};
    int32_t after = firstKeyAfter(keys, count, time);
    if (after == 0)
        return KeyChoice{0, false};
    return KeyChoice{after - 1, true};
}

KeyChoice laterKeyOfPair(const Key* keys, int32_t count, uint32_t time) {
    if (keys == nullptr || count < 1)
        return KeyChoice{-1, false};
    if (count == 1)
        return KeyChoice{0, false};
    // With those keys, times 20 and 25 both give 3, kept to 2; only 20 is still bracketed.
    int32_t later = std::min(std::max(firstKeyAfter(keys, count, time), 1), count - 1);
    bool brackets = keys[later - 1].time <= time && time <= keys[later].time;
    return KeyChoice{later, brackets};
}

VFT32_API int32_t HUE_CDECL vft32FindKey(const KeySeq* seq, Key** key, uint32_t span, uint32_t frameTime) {
    if (seq == nullptr || key == nullptr)
        return 0;
    KeyChoice choice =
        span > 1 ? laterKeyOfPair(seq->keys, seq->count, frameTime) : keyInForce(seq->keys, seq->count, frameTime);
    *key = choice.index >= 0 ? &seq->keys[choice.index] : nullptr;
    return choice.exact ? 1 : 0;
}
