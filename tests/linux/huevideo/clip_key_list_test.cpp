// Key lists for a clip with each key's time a frame, seconds or a
// timestamp, the ways ffmpeg, MLT and the frei0r plug-in write times.
#include <gtest/gtest.h>

#include "core/keylist/key_list.h"

TEST(ClipKeyList, EachWayOfWritingATime) {
    const struct {
        const char* time;
        KeyTimeUnit unit;
        uint32_t value;
    } cases[] = {
        {"0", KeyTimeUnit::Frame, 0},
        {"45", KeyTimeUnit::Frame, 45},
        {"4294967295", KeyTimeUnit::Frame, 4294967295u},
        {"1.5", KeyTimeUnit::Millisecond, 1500},
        {"0.040", KeyTimeUnit::Millisecond, 40},
        {"0.0405", KeyTimeUnit::Millisecond, 41}, // halves up
        {"0.0404", KeyTimeUnit::Millisecond, 40},
        {"2s", KeyTimeUnit::Millisecond, 2000},
        {"2.25s", KeyTimeUnit::Millisecond, 2250},
        {"1500ms", KeyTimeUnit::Millisecond, 1500},
        {"01:30", KeyTimeUnit::Millisecond, 90000},
        {"00:00:01.500", KeyTimeUnit::Millisecond, 1500},
        {"1:02:03.5", KeyTimeUnit::Millisecond, 3723500},
        {"100:00:00", KeyTimeUnit::Millisecond, 360000000},
        {"12:30", KeyTimeUnit::Millisecond, 750000},
    };
    for (const auto& c : cases) {
        const ClipKeyListResult r = parseClipKeyList(std::string(c.time) + ":-30,40");
        ASSERT_EQ(r.error, "") << c.time;
        ASSERT_EQ(r.keys.size(), 1u);
        EXPECT_EQ(r.keys[0].unit, c.unit) << c.time;
        EXPECT_EQ(r.keys[0].entry.time, c.value) << c.time;
        EXPECT_EQ(r.keys[0].entry.hueShift, -30);
        EXPECT_EQ(r.keys[0].entry.saturationShift, 40);
        EXPECT_EQ(r.keys[0].text, std::string(c.time) + ":-30,40");
    }
}

TEST(ClipKeyList, RefusesWithTheKeyNamed) {
    const std::string forms = "the time must be a frame number (45), seconds (1.5, 2s, 1500ms) or a timestamp "
                              "(01:30, 00:00:01.500)";
    const struct {
        const char* list;
        std::string error;
    } cases[] = {
        {"", "no keys given (expected TIME:HUE,SAT ...)"},
        {"10", "key \"10\": expected TIME:HUE,SAT"},
        {"1:60:0,0", "key \"1:60:0,0\": " + forms}, // seconds of 60 under minutes
        {"1194:00:00:0,0", "key \"1194:00:00:0,0\": the time must be at most 4294967.295 seconds (1193:02:47.295)"},
        {"1:00:00:00:0,0", "key \"1:00:00:00:0,0\": a timecode with frames (HH:MM:SS:FF) is not taken; write "
                           "HH:MM:SS.sss"},
        {"1.:0,0", "key \"1.:0,0\": the time must be seconds 0..4294967.295 (such as 1.5)"},
        {"4294967.296:0,0", "key \"4294967.296:0,0\": the time must be seconds 0..4294967.295 (such as 1.5)"},
        {"4294967296:0,0", "key \"4294967296:0,0\": the time must be a frame number 0..4294967295"},
        {"1.5ms:0,0", "key \"1.5ms:0,0\": a time in milliseconds must be a whole number 0..4294967295"},
        {"-1:0,0", "key \"-1:0,0\": " + forms},
        {"soon:0,0", "key \"soon:0,0\": " + forms},
        {"0:0", "key \"0:0\": expected TIME:HUE,SAT"},
        {"0:0,101", "key \"0:0,101\": the saturation shift must be a whole number -100..100"},
        {"0:0,0x", "key \"0:0,0x\": unexpected text after TIME:HUE,SAT"},
        {"5:0,0 4:0,0", "key \"4:0,0\": frame 4 comes before frame 5 of the key \"5:0,0\""},
        {"2.5:0,0 7:0,0 2s:0,0", "key \"2s:0,0\": time 2 s comes before 2.5 s of the key \"2.5:0,0\""},
    };
    for (const auto& c : cases) {
        const ClipKeyListResult r = parseClipKeyList(c.list);
        EXPECT_EQ(r.error, c.error) << c.list;
        EXPECT_TRUE(r.keys.empty()) << c.list;
    }
}

TEST(ClipKeyList, FramesAndTimesMixedKeepTheirOrderEach) {
    // 90 is a frame; only the clip can say whether it comes before 1.5 s.
    const ClipKeyListResult r = parseClipKeyList("0:0,0;90:10,10\n1.5:20,20\t00:00:01.500:30,30 90:40,40");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.keys.size(), 5u);
    EXPECT_EQ(r.keys[2].entry.time, 1500u);
    EXPECT_EQ(r.keys[3].entry.time, 1500u);
    EXPECT_EQ(r.keys[4].unit, KeyTimeUnit::Frame);
}

TEST(ClipKeyList, PictureTimes) {
    uint32_t time = 0;
    KeyTimeUnit unit = KeyTimeUnit::Frame;
    std::string why;
    ASSERT_TRUE(parseClipTime("00:01.25", time, unit, why));
    EXPECT_EQ(time, 1250u);
    EXPECT_EQ(unit, KeyTimeUnit::Millisecond);
    ASSERT_TRUE(parseClipTime("7", time, unit, why));
    EXPECT_EQ(time, 7u);
    EXPECT_EQ(unit, KeyTimeUnit::Frame);
    EXPECT_FALSE(parseClipTime("", time, unit, why));
}

// Messages write times as the lists take them: the text read back as a key's
// time is the same time.
TEST(ClipKeyList, SecondsWrittenReadBackAsTheSameTime) {
    const struct {
        uint32_t milliseconds;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "0.001"},
        {40, "0.04"},
        {1500, "1.5"},
        {2000, "2"},
        {10010, "10.01"},
        {4294967295u, "4294967.295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatSeconds(c.milliseconds), c.text) << c.milliseconds;
        const ClipKeyListResult r = parseClipKeyList(formatSeconds(c.milliseconds) + "s:0,0");
        ASSERT_EQ(r.error, "") << c.text;
        EXPECT_EQ(r.keys[0].entry.time, c.milliseconds) << c.text;
        EXPECT_EQ(r.keys[0].unit, KeyTimeUnit::Millisecond) << c.text;
    }
}
