// Keys by frame and by time on one time line, against the clip's own frame
// times where a list mixes them, without them where it does not; the keys
// past its end named.
#include <gtest/gtest.h>

#include "linux/huevideo/job/key_placement.h"

namespace {

std::vector<ClipKey> keys(const std::string& list) {
    const ClipKeyListResult r = parseClipKeyList(list);
    EXPECT_EQ(r.error, "") << list;
    return r.keys;
}

// Frame times of a clip at 25 frames a second.
std::vector<uint32_t> at25(size_t frames) {
    std::vector<uint32_t> times;
    for (size_t i = 0; i < frames; ++i)
        times.push_back(uint32_t(i * 40));
    return times;
}

} // namespace

TEST(KeyPlacement, OneUnitNeedsNoFrameTimes) {
    // (a list, its keys' times, the frames' times it needs: -1 none)
    const struct {
        const char* list;
        std::vector<uint32_t> times;
        int64_t lastTimed;
        bool milliseconds;
    } cases[] = {
        {"0:1,1 49:2,2 60:3,3", {0, 49, 60}, -1, false},
        {"0.5:1,1 00:01.250:2,2 2s:3,3", {500, 1250, 2000}, -1, true},
        // frame 0 is at 0 ms on any clip
        {"0:1,1 1.5:2,2", {0, 1500}, -1, true},
        {"0:1,1 12:4,4 1.5:2,2 40:3,3", {}, 40, true},
    };
    for (const auto& c : cases) {
        const std::vector<ClipKey> list = keys(c.list);
        EXPECT_EQ(lastFrameTimed(list), c.lastTimed) << c.list;
        if (c.lastTimed >= 0)
            continue;
        const PlacedKeys p = placeClipKeys(list, {});
        EXPECT_EQ(p.error, "") << c.list;
        EXPECT_EQ(p.milliseconds, c.milliseconds) << c.list;
        std::vector<uint32_t> times;
        for (const KeyEntry& key : p.keys)
            times.push_back(key.time);
        EXPECT_EQ(times, c.times) << c.list;
    }
}

TEST(KeyPlacement, KeysPastTheLastFrameAreNamedOnceItIsKnown) {
    const std::vector<ClipKey> frames = keys("0:1,1 49:2,2 60:3,3 61:4,4");
    const PlacedKeys byFrame = placeClipKeys(frames, {});
    EXPECT_EQ(keysPastTheEnd(frames, byFrame, 49), (std::vector<std::string>{"60:3,3", "61:4,4"}));
    EXPECT_EQ(keysPastTheEnd(frames, byFrame, 60), std::vector<std::string>{"61:4,4"});
    EXPECT_TRUE(keysPastTheEnd(frames, byFrame, 61).empty());
    const std::vector<ClipKey> times = keys("0:1,1 1s:2,2 1.96:3,3");
    const PlacedKeys byTime = placeClipKeys(times, {});
    EXPECT_EQ(keysPastTheEnd(times, byTime, 1959), std::vector<std::string>{"1.96:3,3"});
    EXPECT_TRUE(keysPastTheEnd(times, byTime, 1960).empty());
}

TEST(KeyPlacement, AnyTimeMakesMillisecondsAndFramesGoToTheirTimes) {
    // Variable rate: frame 3 at 500 ms.
    const std::vector<uint32_t> times = {0, 40, 80, 500, 540};
    const PlacedKeys p = placeClipKeys(keys("0:1,1 0.1:2,2 3:3,3 0.54:4,4 6:5,5 1.2:6,6"), times);
    EXPECT_EQ(p.error, "");
    EXPECT_TRUE(p.milliseconds);
    ASSERT_EQ(p.keys.size(), 6u);
    const uint32_t want[] = {0, 100, 500, 540, 540 + 2 * 135, 1200};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(p.keys[i].time, want[i]) << i;
    EXPECT_EQ(p.keys[2].hueShift, 3);
    EXPECT_EQ(keysPastTheEnd(keys("0:1,1 0.1:2,2 3:3,3 0.54:4,4 6:5,5 1.2:6,6"), p, times.back()),
              (std::vector<std::string>{"6:5,5", "1.2:6,6"}));
}

TEST(KeyPlacement, OrderAcrossUnitsIsTheClips) {
    // At 25 fps frame 40 is at 1.6 s, after 1.5 s; at 30 fps, 1.333 s, before.
    EXPECT_EQ(placeClipKeys(keys("1.5:0,0 40:0,0"), at25(50)).error, "");
    // The times up to the last key by frame are all it takes.
    ASSERT_EQ(lastFrameTimed(keys("1.5:0,0 40:0,0")), 40);
    const PlacedKeys early = placeClipKeys(keys("1.5:0,0 40:0,0"), at25(41));
    ASSERT_EQ(early.keys.size(), 2u);
    EXPECT_EQ(early.keys[1].time, 1600u);
    std::vector<uint32_t> at30;
    for (int i = 0; i < 50; ++i)
        at30.push_back(uint32_t((i * 1000 + 15) / 30));
    const PlacedKeys p = placeClipKeys(keys("1.5:0,0 40:0,0"), at30);
    EXPECT_EQ(p.error, "key \"40:0,0\" (frame 40, at 1.333 s) comes before the key \"1.5:0,0\" in this clip");
    EXPECT_TRUE(p.keys.empty());
}

TEST(KeyPlacement, NoKeysAreTheFiltersOwn) {
    const PlacedKeys p = placeClipKeys({}, at25(3));
    EXPECT_TRUE(p.keys.empty());
    EXPECT_EQ(p.error, "");
}

TEST(KeyPlacement, PictureKeysAndTimeCountAlike) {
    ClipKey frame5{{5, 0, 0}, KeyTimeUnit::Frame, "5"}, second{{1000, 0, 0}, KeyTimeUnit::Millisecond, "1s"},
        zero{{0, 0, 0}, KeyTimeUnit::Millisecond, "0.0"};
    EXPECT_EQ(placePictureKeys(keys("0:0,0 10:90,50"), frame5).time, 5u);
    EXPECT_EQ(placePictureKeys(keys("0:0,0 2.5:90,50"), second).time, 1000u);
    // frame 0 is time 0: a list of it and times is a list by time
    EXPECT_EQ(placePictureKeys(keys("0:0,0 1s:90,50"), second).error, "");
    EXPECT_EQ(placePictureKeys(keys("0:10,10"), second).error, "");
    EXPECT_EQ(placePictureKeys({}, second).error,
              "--time \"1s\" gives a time but the filter's own keys count frames; give a frame number");
    EXPECT_EQ(placePictureKeys(keys("0:0,0 10:90,50"), zero).error, "");
    EXPECT_EQ(placePictureKeys(keys("0:0,0 10:90,50"), second).error,
              "--time \"1s\" gives a time but the keys count frames; give a frame number");
    EXPECT_EQ(placePictureKeys(keys("0.5:0,0 10.5:90,50"), frame5).error,
              "--time \"5\" counts frames but the keys give times; give a time such as 1.5");
    EXPECT_NE(placePictureKeys(keys("0.5:0,0 10:90,50"), frame5).error.find("a picture has no frame rate"),
              std::string::npos);
}
