// The frei0r plug-in's parameters as hosts see them, and what their values
// come to. Pure.
#pragma once
#include <cstdint>

// The parameters in the order hosts number them.
enum Frei0rParam : int32_t {
    PARAM_HUE_SHIFT = 0,            // double 0..1: -180..180 degrees
    PARAM_SATURATION_SHIFT = 1,     // double 0..1: -100..100 percent
    PARAM_KEYS = 2,                 // string: a key list with times in seconds
    PARAM_TIME_IN_MILLISECONDS = 3, // bool: the host's time counts milliseconds
    PARAM_COUNT = 4,
};

struct Frei0rParamInfo {
    const char* name;
    int32_t type; // F0R_PARAM_DOUBLE, F0R_PARAM_STRING, F0R_PARAM_BOOL
    const char* explanation;
};

// The table hosts read through f0r_get_param_info; null for an index out of range.
const Frei0rParamInfo* frei0rParamInfo(int32_t index);

// A double parameter as kept: clamped to 0..1, NaN as 0.5 (no change).
double clampedParam(double value);

// round(value * 360 - 180) and round(value * 200 - 100), halves away from
// zero, of a value clamped as above.
int32_t hueShiftFromParam(double value);
int32_t saturationShiftFromParam(double value);

// A frame time in seconds (or, with `inMilliseconds`, milliseconds) as whole
// milliseconds, rounded to nearest with halves away from zero; below 0 or
// NaN is 0, beyond the last millisecond of a key's time is that millisecond.
uint32_t millisecondsOfTime(double time, bool inMilliseconds);
