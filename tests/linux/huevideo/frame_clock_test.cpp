// Frames' times on the output: rising at the clip's own pace even where the
// clip's times run backwards, and each such frame counted.
#include <gtest/gtest.h>

#include <vector>

#include "linux/huevideo/input/frame_clock.h"

namespace {

struct Placed {
    std::vector<int64_t> times;
    uint64_t backwards;
    BackwardsTime first;
};

// Times in milliseconds, each frame lasting 50 (a 20 frames/s clip).
Placed placeAll(const std::vector<int64_t>& own) {
    FrameClock clock(AVRational{1, 1000});
    Placed placed;
    for (const int64_t t : own)
        placed.times.push_back(clock.place(t, 50));
    placed.backwards = clock.backwards();
    placed.first = clock.firstBackwards();
    return placed;
}

} // namespace

TEST(FrameClock, TimesThatRunBackwards) {
    const int64_t none = AV_NOPTS_VALUE;
    const struct {
        const char* what;
        std::vector<int64_t> own, placed;
        uint64_t backwards, firstFrame;
        int64_t firstTime, firstAfter;
    } cases[] = {
        {"rising times are kept", {0, 50, 100, 150}, {0, 50, 100, 150}, 0, 0, 0, 0},
        {"one time far ahead: the frames after it follow on from it at their pace",
         {0, 50, 1524, 150, 200, 250},
         {0, 50, 1524, 1574, 1624, 1674},
         1,
         3,
         150,
         1524},
        {"one time far back: that frame alone is moved, the clip's own times go on",
         {0, 50, 100, 10, 200, 250},
         {0, 50, 100, 150, 200, 250},
         1,
         3,
         10,
         100},
        {"a clip joined to one that starts again at 0: it goes on after the first",
         {0, 50, 100, 0, 50, 100},
         {0, 50, 100, 150, 200, 250},
         1,
         3,
         0,
         100},
        {"two joins: each counted, the times rising throughout",
         {0, 50, 0, 50, 0, 50},
         {0, 50, 100, 150, 200, 250},
         2,
         2,
         0,
         50},
        {"equal times are not damage: a tick apart, as before", {0, 50, 50, 100}, {0, 50, 51, 100}, 0, 0, 0, 0},
        {"three frames at one time are ties too, each a tick on",
         {0, 50, 50, 50, 100},
         {0, 50, 51, 52, 100},
         0,
         0,
         0,
         0},
        {"a frame without a time follows the one before by its duration",
         {0, 50, none, 150},
         {0, 50, 100, 150},
         0,
         0,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Placed placed = placeAll(c.own);
        EXPECT_EQ(placed.times, c.placed);
        EXPECT_EQ(placed.backwards, c.backwards);
        if (c.backwards != 0) {
            EXPECT_EQ(placed.first.frame, c.firstFrame);
            EXPECT_EQ(placed.first.time, c.firstTime);
            EXPECT_EQ(placed.first.after, c.firstAfter);
        }
    }
}

TEST(FrameClock, KeyTimesFollowThePlacedTimes) {
    // Keys by time see the frames where the output shows them.
    FrameClock clock(AVRational{1, 1000});
    uint32_t ms = 0;
    for (const int64_t t : {0, 50, 1524, 150}) {
        clock.place(t, 50);
        ASSERT_TRUE(clock.milliseconds(ms));
    }
    EXPECT_EQ(ms, 1574u);
}

// Frames that share one timestamp share their key time, as ffmpeg's frei0r
// filter gives both that time's options, while their output times still
// rise a tick apart; each step in ticks of the time base given.
TEST(FrameClock, SharedTimestampsShareTheirKeyTime) {
    const struct {
        const char* what;
        AVRational timeBase;
        std::vector<int64_t> own, placed;
        std::vector<uint32_t> milliseconds;
    } cases[] = {
        {"a tie in milliseconds", {1, 1000}, {0, 33, 33, 100}, {0, 33, 34, 100}, {0, 33, 33, 100}},
        {"a tie of coarse ticks", {1, 30}, {0, 1, 1, 3}, {0, 1, 2, 3}, {0, 33, 33, 100}},
        {"two ties at 90 kHz",
         {1, 90000},
         {0, 9000, 9000, 12000, 12000},
         {0, 9000, 9001, 12000, 12001},
         {0, 100, 100, 133, 133}},
        {"no ties", {1, 1000}, {23, 63, 103}, {23, 63, 103}, {0, 40, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameClock clock(c.timeBase);
        std::vector<int64_t> placed;
        std::vector<uint32_t> milliseconds;
        for (const int64_t t : c.own) {
            placed.push_back(clock.place(t, 1));
            uint32_t ms = 0;
            ASSERT_TRUE(clock.milliseconds(ms));
            milliseconds.push_back(ms);
        }
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(milliseconds, c.milliseconds);
        EXPECT_EQ(clock.backwards(), 0u);
    }
}
