// Which key of a sequence goes with a time. Pure arithmetic over the key array.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

struct KeyChoice {
    int32_t index; // the key chosen; -1 for a sequence without keys
    bool exact;    // the key is what was asked for (see vft32FindKey)
};

// The key in force: the last key at or before `time`; the first key, not
// exact, when `time` comes before it.
KeyChoice keyInForce(const Key* keys, int32_t count, uint32_t time);

// The later key of the pair that brackets `time`: the first key after `time`,
// kept within 1..count-1. Not exact before the first key, after the last, or
// with one key (index 0 then).
KeyChoice laterKeyOfPair(const Key* keys, int32_t count, uint32_t time);
