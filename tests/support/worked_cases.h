// Worked cases of the key interpolation and the pixel model, shared by the
// native tests and the tests of the 32-bit module under Wine.
#pragma once
#include <cstdint>
#include <vector>

struct InterpolationCase {
    const char* name;
    uint32_t fromTime, toTime;
    int32_t fromHue, fromSat, toHue, toSat;
    uint32_t time;
    int32_t hue, sat;
};

// Each case: keys (fromTime: fromHue, fromSat) and (toTime: toHue, toSat);
// the option in force at `time`.
const std::vector<InterpolationCase>& interpolationCases();

struct PixelCase {
    const char* name;
    uint8_t in[3]; // blue, green, red
    int32_t hueShift, saturationShift;
    uint8_t out[3];
};

const std::vector<PixelCase>& pixelCases();
