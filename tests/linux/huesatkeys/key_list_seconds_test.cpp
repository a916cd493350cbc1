#include <gtest/gtest.h>

#include "core/keylist/key_list.h"

namespace {

struct SecondsCase {
    const char* text;
    std::vector<uint32_t> milliseconds; // empty: the list does not read
};

TEST(KeyListSeconds, TimesBecomeWholeMilliseconds) {
    const SecondsCase cases[] = {
        {"0:-10,-10 1.5:120,40", {0, 1500}},
        {"0.040:0,0;0.08:0,0", {40, 80}},
        {"1:0,0 1.0:0,0 1.000000:0,0", {1000, 1000, 1000}},
        {"0.0004:0,0 0.0005:0,0 0.0015:0,0", {0, 1, 2}}, // halves up
        {"4294967.295:0,0", {4294967295u}},
        {"4294967.2954:0,0", {4294967295u}},
        {"4294967.2955:0,0", {}}, // rounds past the last millisecond
        {"4294968:0,0", {}},
        {"99999999999999999999:0,0", {}},
        {"1.:0,0", {}},
        {".5:0,0", {}},
        {"-1:0,0", {}},
        {"+1:0,0", {}},
        {"1e3:0,0", {}},
        {"1,5:0,0", {}},
        {"", {}},
    };
    for (const SecondsCase& c : cases) {
        const KeyListResult parsed = parseKeyListSeconds(c.text);
        if (c.milliseconds.empty()) {
            EXPECT_FALSE(parsed.error.empty()) << c.text;
            EXPECT_TRUE(parsed.keys.empty()) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed.error.empty()) << c.text << ": " << parsed.error;
        ASSERT_EQ(parsed.keys.size(), c.milliseconds.size()) << c.text;
        for (size_t i = 0; i < c.milliseconds.size(); ++i)
            EXPECT_EQ(parsed.keys[i].time, c.milliseconds[i]) << c.text << ", key " << i;
    }
}

TEST(KeyListSeconds, ShiftsAndMessagesAsInTheFrameForm) {
    const KeyListResult parsed = parseKeyListSeconds("0:-180,-100 2.25:180,100");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parsed.keys[0].hueShift, -180);
    EXPECT_EQ(parsed.keys[0].saturationShift, -100);
    EXPECT_EQ(parsed.keys[1].hueShift, 180);
    EXPECT_EQ(parsed.keys[1].saturationShift, 100);

    EXPECT_EQ(parseKeyListSeconds("1.5:181,0").error,
              "key \"1.5:181,0\": the hue shift must be a whole number -180..180");
    EXPECT_EQ(parseKeyListSeconds("x:0,0").error,
              "key \"x:0,0\": the time must be seconds 0..4294967.295 (such as 1.5)");
    EXPECT_EQ(parseKeyListSeconds("2:0,0 1.25:0,0").error,
              "key \"1.25:0,0\": time 1.25 comes before 2 of the key before it");
    // Times compare as the milliseconds they round to.
    EXPECT_EQ(parseKeyListSeconds("0.0015:0,0 0.00149:0,0").error,
              "key \"0.00149:0,0\": time 0.001 comes before 0.002 of the key before it");
}

TEST(KeyListSeconds, FrameFormUnchanged) {
    // Decimals are seconds only; the frame form still reads whole frames.
    EXPECT_EQ(parseKeyList("1.5:0,0").error, "key \"1.5:0,0\": expected TIME:HUE,SAT");
    EXPECT_EQ(parseKeyList("9:0,0 3:0,0").error, "key \"3:0,0\": time 3 comes before 9 of the key before it");
    const KeyListResult parsed = parseKeyList("0:1,2 4294967295:3,4");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parsed.keys[1].time, 4294967295u);
    EXPECT_EQ(parseKeyList("x:0,0").error, "key \"x:0,0\": the time must be a frame number 0..4294967295");
}

} // namespace
