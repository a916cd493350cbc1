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
        // Halves go away from zero: 3/16 gives -112.5 and -62.5, 13/16 gives 112.5 and 62.5.
        {0.1875, -113, -63},
        {0.8125, 113, 63},
        {0.0625, -158, -88}, // -157.5, -87.5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hueShiftFromParam(c.value), c.hue) << c.value;
        EXPECT_EQ(saturationShiftFromParam(c.value), c.sat) << c.value;
    }
    EXPECT_EQ(clampedParam(kNaN), 0.5);
    EXPECT_EQ(clampedParam(-1e300), 0.0);
    EXPECT_EQ(clampedParam(0.3), 0.3);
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
