// The frei0r plug-in's parameters as hosts see them, and what their values
// come to. Pure.
#pragma once
#include <cstdint>

#include "core/track/shift_track.h"

// The parameters in the order hosts number them. Projects and command lines
// name them by these numbers, so a parameter keeps its number for good and
// new ones come after the last.
//
// frei0r's header keeps a double within 0..1, and the first two follow it.
// Editors that show a parameter only as a multiple of its value (Kdenlive)
// cannot show a shift whose middle is "none" that way, so the last two hold
// degrees and percent themselves; MLT and ffmpeg pass any double, GStreamer
// only 0..1 (where these two can but turn by a degree). The two ways add up.
enum Frei0rParam : int32_t {
    PARAM_HUE_SHIFT = 0,            // double 0..1: -180..180 degrees
    PARAM_SATURATION_SHIFT = 1,     // double 0..1: -100..100 percent
    PARAM_KEYS = 2,                 // string: a key list with times in seconds
    PARAM_TIME_IN_MILLISECONDS = 3, // bool: the host's time counts milliseconds
    PARAM_HUE_DEGREES = 4,          // double -180..180 degrees, 0 none
    PARAM_SATURATION_PERCENT = 5,   // double -100..100 percent, 0 none
    PARAM_COUNT = 6,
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

// value * 360 - 180 and value * 200 - 100 of a value clamped as above,
// rounded to nearest with halves up (-112.5 is -112), as the module's key
// interpolation rounds: so that MLT's key frames on these parameters give
// the frames of the same keys as a key list wherever a rounding can
// (rising stretches and every half). A value within a billionth of a half
// is that half: the 0..1 value carries its own rounding error.
int32_t hueShiftFromParam(double value);
int32_t saturationShiftFromParam(double value);

// The largest shift either way of the last two parameters.
constexpr double kHueDegreesLimit = 180.0;
constexpr double kSaturationPercentLimit = 100.0;

// A shift in its own units as kept: within -limit..limit, NaN as 0.
double clampedSignedParam(double value, double limit);

// The whole degrees or percent of such a shift: the fraction cut off
// toward zero, as Kdenlive shows a key-framed value between two key frames
// (so that the value it shows is the one applied).
int32_t wholeShift(double value, double limit);

// The shifts of a frame from the four shift parameters: the hue shifts add
// as turns do (a sum past 180 degrees goes round to its negative side), the
// saturation shifts add up to at most 100 percent either way.
Shifts shiftsOfParams(double hueParam, double saturationParam, double hueDegrees, double saturationPercent);

// A frame time in seconds (or, with `inMilliseconds`, milliseconds) as whole
// milliseconds, rounded to nearest with halves away from zero; below 0 or
// NaN is 0, beyond the last millisecond of a key's time is that millisecond.
uint32_t millisecondsOfTime(double time, bool inMilliseconds);
