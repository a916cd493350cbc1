#include <gtest/gtest.h>

#include "core/track/shift_track.h"

namespace {

TEST(ShiftTrack, ShiftsAsTheHostProgramRendersThem) {
    struct Case {
        uint32_t time;
        int32_t hue, sat;
    };
    // The defaults' worked case (0: -10, -10 and 9: 10, 10), inside a clip:
    // keys at 100 and 109 ms, a cut at 200 ms, the last key at 300 ms.
    const ShiftTrack track{{{100, -10, -10}, {109, 10, 10}, {200, 60, 20}, {200, -60, -20}, {300, 0, 0}}};
    const Case cases[] =
        {
            {0, -10, -10},   {99, -10, -10}, // before the first key: its options
            {100, -10, -10}, {101, -8, -8},  {102, -6, -6},       {103, -3, -3}, {104, -1, -1},
            {105, 1, 1},     {106, 3, 3},    {107, 6, 6},         {108, 8, 8},   {109, 10, 10},
            {150, 33, 15},   {199, 59, 20}, // 10 + trunc(50 * 41 / 91 + 0.5), 10 + trunc(10 * 90 / 91 + 0.5)
            {200, -60, -20},                // the cut: the later key from its time on
            {250, -30, -10}, {300, 0, 0},    {4294967295u, 0, 0},
        };
    for (const Case& c : cases) {
        const Shifts shifts = shiftsAtTime(track, c.time);
        EXPECT_EQ(shifts.hue, c.hue) << "at " << c.time;
        EXPECT_EQ(shifts.saturation, c.sat) << "at " << c.time;
    }
}

} // namespace
