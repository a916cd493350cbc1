// The filter as the Linux front ends and tools hold it: two shifts, and a
// clip's keys with the shifts in force at any time. The same arithmetic as
// the module's key procedure, without its records.
#pragma once
#include <cstdint>
#include <vector>

#include "core/filter/row_filter.h"
#include "core/keylist/key_list.h"

// The options a frame is filtered with.
struct Shifts {
    int32_t hue;        // degrees, -180..180
    int32_t saturation; // percent, -100..100
};

// What the shifts come to per pixel, for the row filters.
PixelShift pixelShiftOf(Shifts shifts);

// A clip's keys, at least one, times never falling (as key lists read).
struct ShiftTrack {
    std::vector<KeyEntry> keys;
};

// Before the first key its shifts, from the last key on the last key's;
// between, the interpolation of the first key later than `time` with the key
// before it (so that at two keys of one time, a cut, the later one holds from
// that time on).
Shifts shiftsAtTime(const ShiftTrack& track, uint32_t time);
