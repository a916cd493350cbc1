// The option in force at a time between two keys. Pure arithmetic.
#pragma once
#include "core/abi/option.h"

// Writes the option in force at `time` into `out`: a whole copy of a key's
// record at either key's exact time, otherwise the interpolated (or
// extrapolated) shifts with `out`'s reserved bytes kept. Returns 0, writing
// nothing, when both keys share a time that `time` is not.
int32_t interpolateOption(uint32_t time, const Key& from, const Key& to, HueOption& out);

// One interpolated field: from + trunc((to - from) * x + 0.5), wrapping.
int32_t interpolateValue(int32_t from, int32_t to, double x);
