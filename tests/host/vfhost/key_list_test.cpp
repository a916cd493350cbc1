#include <gtest/gtest.h>

#include "core/keylist/key_list.h"

namespace {

struct GoodList {
    const char* text;
    std::vector<KeyEntry> keys;
};

bool operator==(const KeyEntry& a, const KeyEntry& b) {
    return a.time == b.time && a.hueShift == b.hueShift && a.saturationShift == b.saturationShift;
}

TEST(KeyList, ReadsKeys) {
    const GoodList cases[] = {
        {"0:-10,-10", {{0, -10, -10}}},
        {"0:-10,-10 45:120,40 89:-90,-100", {{0, -10, -10}, {45, 120, 40}, {89, -90, -100}}},
        {"  0:+5,+6;\t7:-180,100 ; 9:180,-100  ", {{0, 5, 6}, {7, -180, 100}, {9, 180, -100}}},
        {"3:0,0 3:1,1", {{3, 0, 0}, {3, 1, 1}}}, // a cut: two keys at one time
        {"4294967295:0,0", {{4294967295u, 0, 0}}},
        {"007:-0,0", {{7, 0, 0}}},
    };
    for (const GoodList& c : cases) {
        const KeyListResult r = parseKeyList(c.text);
        EXPECT_EQ(r.error, "") << c.text;
        ASSERT_EQ(r.keys.size(), c.keys.size()) << c.text;
        for (size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_TRUE(r.keys[i] == c.keys[i]) << c.text << " key " << i;
    }
}

struct BadList {
    const char* text;
    const char* named; // the part of the text the message must quote
};

TEST(KeyList, RefusesWithTheKeyNamed) {
    const BadList cases[] = {
        {"", "no keys"},
        {" ; ", "no keys"},
        {"0:1", "\"0:1\""},
        {"0:1,", "\"0:1,\""},
        {"0 1,2", "\"0\""},
        {"x:1,2", "\"x:1,2\""},
        {"-1:1,2", "\"-1:1,2\""},
        {"0:1,2,3", "\"0:1,2,3\""},
        {"0:1,2x", "\"0:1,2x\""},
        {"0:1.5,2", "\"0:1.5,2\""},
        {"4294967296:0,0", "\"4294967296:0,0\""},
        {"99999999999999999999:0,0", "\"99999999999999999999:0,0\""},
        {"0:181,0", "hue"},
        {"0:-181,0", "hue"},
        {"0:0,101", "saturation"},
        {"0:0,-101", "saturation"},
        {"0:0,0 5:0,0 4:1,1", "\"4:1,1\""},
        {"10:0,0 9:0,0", "comes before 10"},
    };
    for (const BadList& c : cases) {
        const KeyListResult r = parseKeyList(c.text);
        EXPECT_TRUE(r.keys.empty()) << c.text;
        EXPECT_NE(r.error.find(c.named), std::string::npos) << c.text << " gave: " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.text;
    }
}

TEST(KeyList, FormatsWhatItReads) {
    const char* text = "0:-10,-10 45:120,40 89:-90,-100";
    EXPECT_EQ(formatKeyList(parseKeyList(text).keys), text);
}

} // namespace
