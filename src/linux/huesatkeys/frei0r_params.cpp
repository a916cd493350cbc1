#include "linux/huesatkeys/frei0r_params.h"

#include <cmath>

#include "linux/huesatkeys/frei0r_api.h"

namespace {

const Frei0rParamInfo kParams[PARAM_COUNT] = {
    {"Hue shift", F0R_PARAM_DOUBLE,
     "Hue shift, 0..1 for -180..180 degrees (v * 360 - 180 rounded, halves up); 0.5 leaves the hue. Not used while "
     "Keys are set"},
    {"Saturation shift", F0R_PARAM_DOUBLE,
     "Saturation shift, 0..1 for -100..100 percent (v * 200 - 100 rounded, halves up); 0.5 leaves the saturation. "
     "Not used while Keys are set"},
    {"Keys", F0R_PARAM_STRING,
     "Key frames SECONDS:HUE,SAT separated by blanks or semicolons, such as \"0:-10,-10 1.5:120,40\" (hue -180..180 "
     "degrees, saturation -100..100 percent); between keys the shifts glide, before the first and after the last "
     "those keys hold. When set, they replace Hue shift and Saturation shift; a list that does not read is "
     "reported once on standard error and left out"},
    {"Time in milliseconds", F0R_PARAM_BOOL,
     "Set when the host passes frame times in milliseconds rather than seconds (ffmpeg's frei0r filter does); "
     "only the Keys use the time"},
    {"Hue in degrees", F0R_PARAM_DOUBLE,
     "Hue shift in whole degrees, -180..180 (the fraction cut off toward zero); 0 leaves the hue. Added to Hue "
     "shift; for hosts that pass values beyond 0..1 (MLT, Kdenlive, ffmpeg). Not used while Keys are set"},
    {"Saturation in percent", F0R_PARAM_DOUBLE,
     "Saturation shift in whole percent, -100..100 (the fraction cut off toward zero); 0 leaves the saturation. "
     "Added to Saturation shift; for hosts that pass values beyond 0..1 (MLT, Kdenlive, ffmpeg). Not used while "
     "Keys are set"},
};

// How far below a half a shift is still taken for that half.
constexpr double kHalfTolerance = 1e-9;

// value * scale - offset, rounded to nearest with halves up.
int32_t roundedShift(double value, double scale, double offset) {
    return static_cast<int32_t>(std::floor(clampedParam(value) * scale - offset + 0.5 + kHalfTolerance));
}

} // namespace

const Frei0rParamInfo* frei0rParamInfo(int32_t index) {
    if (index < 0 || index >= PARAM_COUNT)
        return nullptr;
    return &kParams[index];
}

double clampedParam(double value) {
    if (std::isnan(value))
        return 0.5;
    return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

int32_t hueShiftFromParam(double value) {
    return roundedShift(value, 360.0, 180.0);
}

int32_t saturationShiftFromParam(double value) {
    return roundedShift(value, 200.0, 100.0);
}

double clampedSignedParam(double value, double limit) {
    if (std::isnan(value))
        return 0.0;
    return value < -limit ? -limit : value > limit ? limit : value;
}

int32_t wholeShift(double value, double limit) {
    return static_cast<int32_t>(std::trunc(clampedSignedParam(value, limit)));
}

Shifts shiftsOfParams(double hueParam, double saturationParam, double hueDegrees, double saturationPercent) {
    int32_t hue = hueShiftFromParam(hueParam) + wholeShift(hueDegrees, kHueDegreesLimit);
    if (hue > 180)
        hue -= 360;
    else if (hue < -180)
        hue += 360;
    int32_t saturation =
        saturationShiftFromParam(saturationParam) + wholeShift(saturationPercent, kSaturationPercentLimit);
    saturation = saturation < -100 ? -100 : saturation > 100 ? 100 : saturation;
    return Shifts{hue, saturation};
}

uint32_t millisecondsOfTime(double time, bool inMilliseconds) {
    const double milliseconds = inMilliseconds ? time : time * 1000.0;
    if (!(milliseconds > 0.0)) // also NaN
        return 0;
    const double rounded = std::round(milliseconds);
    return rounded >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(rounded);
}
