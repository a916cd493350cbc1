// An option record with the two shifts set and every other byte zero, for
// tests that build keys by hand.
#pragma once
#include "core/abi/option.h"

inline HueOption optionOf(int32_t hue, int32_t sat) {
    HueOption o = {};
    o.hueShift = hue;
    o.saturationShift = sat;
    return o;
}
