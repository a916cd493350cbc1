// IsSameOption: the options in force at two times, as frames get them.
#include <gtest/gtest.h>

#include "core/keys/key_proc.h"
#include "recording_procs.h"

namespace {

class SameOptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcLogs();
        // A plateau from 0 to 4, a fall to 9, a rise to 12.
        seq = newShiftSeq({{0, 5, 5}, {4, 5, 5}, {9, 0, 0}, {12, 0, 30}}, hueKeyProc);
        ASSERT_NE(seq, nullptr);
        before = libraryCounts();
    }
    void TearDown() override {
        Vft32Counts now = libraryCounts();
        EXPECT_EQ(now.optionRecords, before.optionRecords) << "working records left behind";
        vft32DeleteKeySeq(seq);
    }
    int32_t same(uint32_t a, uint32_t b) { return IsSameOption(seq, recordingKeyProc, a, b, HUE_OPTION_SIZE); }
    KeySeq* seq = nullptr;
    Vft32Counts before{};
};

TEST_F(SameOptionTest, ComparesTheOptionsInForce) {
    struct Case {
        uint32_t a, b;
        int32_t expected;
    } cases[] = {
        {0, 0, 1},
        {0, 4, 1},
        {1, 3, 1}, // the plateau, keys and between them
        {4, 6, 0},
        {6, 7, 0},
        {9, 10, 0}, // falling, rising
        {4, 5, 1},  // a fall of 5 over 5 frames rounds toward the earlier key: 5 again
        {9, 9, 1},
        {12, 100, 1},
        {11, 100, 0}, // after the last key the last key holds
        {0xFFFFFFFFu, 12, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(same(c.b, c.a), c.expected) << c.b << " vs " << c.a;
    }
    EXPECT_GT(keyLog.interpolations, 0);
    EXPECT_EQ(keyLog.allocs, keyLog.frees);
}

// The key procedure's rounding decides: from (0, 0) at 0 to (-2, 2) at 4,
// times 1 and 2 both give (0, 1), although the exact line differs there.
TEST(SameOption, UsesTheKeyProceduresInterpolation) {
    KeySeq* halves = newShiftSeq({{0, 0, 0}, {4, -2, 2}}, hueKeyProc);
    ASSERT_NE(halves, nullptr);
    EXPECT_EQ(IsSameOption(halves, hueKeyProc, 1, 2, HUE_OPTION_SIZE), 1);
    EXPECT_EQ(IsSameOption(halves, hueKeyProc, 0, 1, HUE_OPTION_SIZE), 0); // saturation 0 vs 1
    EXPECT_EQ(IsSameOption(halves, hueKeyProc, 2, 3, HUE_OPTION_SIZE), 0); // (0, 1) vs (-1, 2)
    vft32DeleteKeySeq(halves);
}

TEST_F(SameOptionTest, ReservedBytesDoNotCount) {
    seq->keys[0].option->reserved[0] = 0xAA;
    seq->keys[1].option->reserved[19] = 0x55;
    EXPECT_EQ(same(0, 4), 1);
    EXPECT_EQ(same(0, 2), 1);
}

TEST_F(SameOptionTest, UndecidableComparisonsAnswerDifferent) {
    EXPECT_EQ(IsSameOption(seq, nullptr, 0, 0, HUE_OPTION_SIZE), 0);
    EXPECT_EQ(IsSameOption(seq, recordingKeyProc, 0, 0, HUE_OPTION_SIZE - 1), 0);
    EXPECT_EQ(IsSameOption(nullptr, recordingKeyProc, 0, 0, HUE_OPTION_SIZE), 0);
    KeySeq empty{0, 0, 0, nullptr, nullptr};
    EXPECT_EQ(IsSameOption(&empty, recordingKeyProc, 0, 0, HUE_OPTION_SIZE), 0);
    for (int failing = 1; failing <= 2; ++failing) {
        resetProcLogs();
        keyLog.failAtAlloc = failing;
        EXPECT_EQ(same(1, 1), 0) << failing;
        EXPECT_TRUE(keyLog.live.empty()) << failing;
    }
}

// A key procedure that declines to interpolate leaves nothing to compare.
int32_t HUE_CDECL decliningKeyProc(uint32_t op, uint32_t time, HueOption** target, const Key* from, const Key* to) {
    if ((op & 0xFFFF) == KEY_INTERPOLATE && time != from->time && time != to->time)
        return 0;
    return hueKeyProc(op, time, target, from, to);
}

TEST_F(SameOptionTest, DeclinedInterpolationAnswersDifferent) {
    EXPECT_EQ(IsSameOption(seq, decliningKeyProc, 1, 1, HUE_OPTION_SIZE), 0);
    EXPECT_EQ(IsSameOption(seq, decliningKeyProc, 0, 4, HUE_OPTION_SIZE), 1);
}

TEST(SameOption, OneKeyHoldsEverywhere) {
    const uint32_t times[] = {0};
    KeySeq* one = vft32NewKeySeq(1, times, hueKeyProc, HUE_OPTION_SIZE);
    ASSERT_NE(one, nullptr);
    one->keys[0].option->hueShift = 40;
    EXPECT_EQ(IsSameOption(one, hueKeyProc, 0, 1000, HUE_OPTION_SIZE), 1);
    vft32DeleteKeySeq(one);
}

} // namespace
