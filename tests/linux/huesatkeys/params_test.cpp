#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "linux/huesatkeys/frei0r_params.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Frei0rParams, ShiftMapping) {
    struct Case {
        double value;
        int32_t hue, sat;
    };
    const Case cases[] = {
        {0.0, -180, -100},
        {0.5, 0, 0},
        {1.0, 180, 100},
        {0.75, 90, 50},
        {0.7, 72, 40},
        {-0.5, -180, -100},
        {7.0, 180, 100},
        {kNaN, 0, 0},
        {-std::numeric_limits<double>::infinity(), -180, -100},
        // Halves go up, as the module's interpolation takes them: 3/16 gives
        // -112.5 and -62.5, 13/16 gives 112.5 and 62.5.
        {0.1875, -112, -62},
        {0.8125, 113, 63},
        {0.0625, -157, -87}, // -157.5, -87.5
        // The double just below 3/16, as an interpolation may give it, is
        // still the half; a value clearly off it is not.
        {std::nextafter(0.1875, 0.0), -112, -62},
        {0.1875 - 1e-7, -113, -63}, // -112.500036, -62.50002
        {0.1875 + 1e-7, -112, -62},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hueShiftFromParam(c.value), c.hue) << c.value;
        EXPECT_EQ(saturationShiftFromParam(c.value), c.sat) << c.value;
    }
    EXPECT_EQ(clampedParam(kNaN), 0.5);
    EXPECT_EQ(clampedParam(-1e300), 0.0);
    EXPECT_EQ(clampedParam(0.3), 0.3);
}

// Kdenlive shows a key-framed value between key frames with its fraction
// cut off toward zero: the value applied is that one.
TEST(Frei0rParams, DegreesAndPercentCutTowardZero) {
    struct Case {
        double value;
        int32_t hue, sat;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {12.9, 12, 12},
        {-12.9, -12, -12},
        {-0.5, 0, 0},
        {0.999, 0, 0},
        {-99.99, -99, -99},
        {100.5, 100, 100},
        {179.9, 179, 100},
        {180.7, 180, 100},
        {-181, -180, -100},
        {kNaN, 0, 0},
        {1e300, 180, 100},
        {-std::numeric_limits<double>::infinity(), -180, -100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wholeShift(c.value, kHueDegreesLimit), c.hue) << c.value;
        EXPECT_EQ(wholeShift(c.value, kSaturationPercentLimit), c.sat) << c.value;
    }
}

// The 0..1 shifts and the shifts in degrees and percent add: hues as turns
// (round past 180 to the negative side), saturations up to 100 either way.
TEST(Frei0rParams, BothWaysAdd) {
    struct Case {
        double hue01, sat01, degrees, percent;
        int32_t hue, sat;
    };
    const Case cases[] = {
        {0.5, 0.5, 0, 0, 0, 0},          {0.5, 0.5, -90.9, 60.9, -90, 60}, {0.75, 0.7, 90, 60, 180, 100},
        {0.75, 0.7, 91, -60, -179, -20}, {0.0, 0.0, -1, -1, 179, -100},    {0.0, 0.5, -180, 0, 0, 0},
        {1.0, 1.0, 180, -200, 0, 0},     {0.25, 0.75, 0, 0, -90, 50},
    };
    for (const Case& c : cases) {
        const Shifts got = shiftsOfParams(c.hue01, c.sat01, c.degrees, c.percent);
        EXPECT_EQ(got.hue, c.hue) << c.hue01 << " and " << c.degrees << " degrees";
        EXPECT_EQ(got.saturation, c.sat) << c.sat01 << " and " << c.percent << " percent";
    }
}

TEST(Frei0rParams, FrameTimesOfBothHostsComeToWholeMilliseconds) {
    // MLT passes position / fps seconds, ffmpeg pts * (1 / fps) * 1000
    // milliseconds: frame k of a 25 fps clip must land on the millisecond a
    // key list names for it, and of a 30 fps clip on the nearest one.
    for (uint32_t k = 0; k < 200000; ++k) {
        ASSERT_EQ(millisecondsOfTime(k / 25.0, false), 40 * k) << "frame " << k;
        ASSERT_EQ(millisecondsOfTime(k * (1.0 / 25) * 1000, true), 40 * k) << "frame " << k;
        ASSERT_EQ(millisecondsOfTime(k / 30.0, false), (100 * k + 1) / 3) << "frame " << k;
    }
    EXPECT_EQ(millisecondsOfTime(2.5, true), 3u);
    EXPECT_EQ(millisecondsOfTime(-0.4, true), 0u);
    EXPECT_EQ(millisecondsOfTime(-5.0, false), 0u);
    EXPECT_EQ(millisecondsOfTime(kNaN, false), 0u);
    EXPECT_EQ(millisecondsOfTime(4294967.295, false), 4294967295u);
    EXPECT_EQ(millisecondsOfTime(1e300, false), 4294967295u);
    EXPECT_EQ(millisecondsOfTime(std::numeric_limits<double>::infinity(), true), 4294967295u);
}

} // namespace
