/*
 * Supplies the expected numbers that the interpolation and pixel tests share; both tables are
 * built on first use and stay for the life of the process.
 */
#include "worked_cases.h"

namespace {

void addRamp(std::vector<InterpolationCase>& cases, const char* name, uint32_t toTime, int32_t from, int32_t to,
             const std::vector<int32_t>& expected) {
    for (uint32_t t = 0; t < expected.size(); ++t)
        cases.push_back({name, 0, toTime, from, from, to, to, t, expected[t], expected[t]});
}

} // namespace

const std::vector<InterpolationCase>& interpolationCases() {
    static const std::vector<InterpolationCase> cases = [] {
        std::vector<InterpolationCase> c;
        addRamp(c, "defaults rising", 9, -10, 10, {-10, -8, -6, -3, -1, 1, 3, 6, 8, 10});
        // At time 1 the change is -20/9 = -2.22; adding a half and cutting toward zero gives -1,
        // so 9 is expected rather than the nearest value, 8. The second key's own time still gives
        // exactly -10.
        addRamp(c, "falling keeps nearer the first key", 9, 10, -10, {10, 9, 7, 4, 2, 0, -2, -5, -7, -10});
        c.push_back({"halves t1", 0, 4, 0, 0, -2, 2, 1, 0, 1});
        // Halfway the hue line is at -1, but -1 + 0.5 cut toward zero is 0.
        c.push_back({"halves t2", 0, 4, 0, 0, -2, 2, 2, 0, 1});
        c.push_back({"halves t3", 0, 4, 0, 0, -2, 2, 3, -1, 2});
        // 7/10 as a double lies just under 0.7, so 45 times it falls short of 31.5 and ends at 31,
        // not 32.
        c.push_back({"double precision, not wider", 0, 10, 0, 0, 45, -45, 7, 31, -30});
        // From 0xFFFFFFF0 to 16 is 32 in unsigned arithmetic, and time 0 is 16 along, so both
        // shifts stand halfway.
        c.push_back({"across the 32-bit wrap", 0xFFFFFFF0u, 16, -10, 0, 10, 100, 0, 0, 50});
        c.push_back({"before the first key", 10, 20, 0, 0, 20, 20, 5, -10, -10});
        c.push_back({"after the last key, unclamped", 0, 10, 0, 0, 100, -100, 20, 200, -199});
        return c;
    }();
    return cases;
}

const std::vector<PixelCase>& pixelCases() {
    // The brightest channel keeps its value in every case. Zero shifts can still change a pixel:
    // {0, 1, 90} has a hue of 0.67 degrees, taken as 1, and green comes back as 90/60 = 1.5,
    // rounded to 2.
    static const std::vector<PixelCase> cases = {
        {"gray stays gray", {128, 128, 128}, 90, 100, {128, 128, 128}},
        {"black stays black", {0, 0, 0}, 90, 100, {0, 0, 0}},
        {"white stays white", {255, 255, 255}, -90, -100, {255, 255, 255}},
        {"red turns green", {0, 0, 255}, 120, 0, {0, 255, 0}},
        {"green turns blue", {0, 255, 0}, 120, 0, {255, 0, 0}},
        {"blue reaches 360, turns red", {255, 0, 0}, 120, 0, {0, 0, 255}},
        {"full desaturation", {10, 20, 30}, 0, -100, {30, 30, 30}},
        {"saturate fully", {10, 20, 30}, 0, 100, {0, 15, 30}},
        {"saturation -10", {10, 20, 30}, 0, -10, {13, 22, 30}},
        {"saturation +10", {10, 20, 30}, 0, 10, {7, 19, 30}},
        {"hue wraps up", {43, 0, 255}, 30, 0, {0, 85, 255}},
        {"hue wraps down", {0, 41, 255}, -30, 0, {85, 0, 255}},
        {"half turn", {30, 20, 10}, 180, 0, {10, 20, 30}},
        {"red -1", {0, 0, 255}, -1, 0, {4, 0, 255}},
        {"red +1", {0, 0, 255}, 1, 0, {0, 4, 255}},
        {"red +180", {0, 0, 255}, 180, 0, {255, 255, 0}},
        {"red -180", {0, 0, 255}, -180, 0, {255, 255, 0}},
        {"hue 360 back", {1, 0, 255}, 0, 0, {0, 0, 255}},
        {"zero shifts change", {0, 1, 90}, 0, 0, {0, 2, 90}},
        {"zero shifts keep", {10, 20, 30}, 0, 0, {10, 20, 30}},
    };
    return cases;
}
