// The option record, keys, key sequences and the key procedure type.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/abi/conventions.h"

struct HueOption {
    uint8_t reserved[20];    // never interpreted; carried by every whole copy
    int32_t hueShift;        // degrees, -180..180
    int32_t saturationShift; // percent of full saturation, -100..100
};

constexpr int32_t HUE_OPTION_SIZE = 28;
constexpr int32_t HUE_MIN = -180, HUE_MAX = 180;
constexpr int32_t SAT_MIN = -100, SAT_MAX = 100;

struct Key {
    uint32_t time;     // host time units, unsigned
    HueOption* option; // the key's option record
};

struct KeySeq;

// op: only the low 16 bits count. target: where the record's address goes
// (alloc), the record to release (free), or the record written (interpolate,
// copy). Returns 1, or 0 for a failed allocation or a declined interpolation.
typedef int32_t(HUE_CDECL* KeyProc)(uint32_t op, uint32_t time, HueOption** target, const Key* from, const Key* to);

struct KeySeq {
    uint32_t reserved0; // travels with the header, never interpreted
    uint32_t endTime;   // time of the end key
    int32_t count;      // number of keys, signed
    Key* keys;          // ascending in time, first at 0, last at endTime
    KeyProc keyProc;    // the procedure for the keys' options
};

enum : uint32_t {
    KEY_INTERPOLATE = 0,
    KEY_ALLOC = 1,
    KEY_FREE = 2,
    KEY_COPY = 3,
};

static_assert(sizeof(HueOption) == 28, "HueOption size");
HUE_ASSERT_LAYOUT(HueOption, hueShift, 20);
HUE_ASSERT_LAYOUT(HueOption, saturationShift, 24);
#if HUE_HOST_LAYOUT
static_assert(sizeof(Key) == 8, "Key size");
HUE_ASSERT_LAYOUT(Key, time, 0);
HUE_ASSERT_LAYOUT(Key, option, 4);
static_assert(sizeof(KeySeq) == 20, "KeySeq size");
#endif
HUE_ASSERT_LAYOUT(KeySeq, reserved0, 0);
HUE_ASSERT_LAYOUT(KeySeq, endTime, 4);
HUE_ASSERT_LAYOUT(KeySeq, count, 8);
HUE_ASSERT_LAYOUT(KeySeq, keys, 12);
HUE_ASSERT_LAYOUT(KeySeq, keyProc, 16);
