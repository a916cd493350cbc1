// Which key vft32FindKey stores for a time and a span.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/abi/vft32_host.h"

namespace {

struct HandMadeSeq {
    explicit HandMadeSeq(std::vector<uint32_t> times) : options(times.size()) {
        for (size_t i = 0; i < times.size(); ++i)
            keys.push_back(Key{times[i], &options[i]});
        seq = KeySeq{0, times.empty() ? 0 : times.back(), static_cast<int32_t>(times.size()),
                     keys.empty() ? nullptr : keys.data(), nullptr};
    }
    std::vector<HueOption> options;
    std::vector<Key> keys;
    KeySeq seq{};
};

struct FindCase {
    std::vector<uint32_t> times;
    uint32_t span;
    uint32_t frameTime;
    int expectedIndex;
    int32_t expectedResult;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << "keys at {";
    for (uint32_t t : c.times)
        *os << t << " ";
    *os << "} span " << c.span << " time " << c.frameTime;
}

class FindKeyCase : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindKeyCase, StoresTheExpectedKey) {
    const FindCase& c = GetParam();
    HandMadeSeq made(c.times);
    Key* found = reinterpret_cast<Key*>(0x1);
    int32_t result = vft32FindKey(&made.seq, &found, c.span, c.frameTime);
    EXPECT_EQ(result, c.expectedResult);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found - made.keys.data(), c.expectedIndex);
}

const std::vector<uint32_t> k0_5_9 = {0, 5, 9};

INSTANTIATE_TEST_SUITE_P(KeyInForce, FindKeyCase,
                         ::testing::Values(
                             // span 0 and 1: the last key at or before the time.
                             FindCase{k0_5_9, 0, 0, 0, 1}, FindCase{k0_5_9, 0, 3, 0, 1}, FindCase{k0_5_9, 1, 4, 0, 1},
                             FindCase{k0_5_9, 0, 5, 1, 1}, FindCase{k0_5_9, 1, 7, 1, 1}, FindCase{k0_5_9, 0, 9, 2, 1},
                             FindCase{k0_5_9, 1, 20, 2, 1}, FindCase{k0_5_9, 0, 0xFFFFFFFFu, 2, 1},
                             // Keys sharing a time: the later of them is in force.
                             FindCase{{0, 5, 5, 9}, 0, 5, 2, 1},
                             // Before the first key nothing is in force yet: the first key, result 0.
                             FindCase{{10, 20}, 0, 5, 0, 0}, FindCase{{10, 20}, 1, 10, 0, 1},
                             // One key is in force everywhere from its time.
                             FindCase{{0}, 0, 0, 0, 1}, FindCase{{0}, 1, 7, 0, 1}));

INSTANTIATE_TEST_SUITE_P(BracketingPair, FindKeyCase,
                         ::testing::Values(
                             // span above 1: the later key of the pair around the time; a key's own
                             // time opens the pair that starts there, the last key's closes the last.
                             FindCase{k0_5_9, 2, 0, 1, 1}, FindCase{k0_5_9, 2, 3, 1, 1}, FindCase{k0_5_9, 2, 5, 2, 1},
                             FindCase{k0_5_9, 100, 7, 2, 1}, FindCase{k0_5_9, 0xFFFFFFFFu, 9, 2, 1},
                             FindCase{{0, 9}, 2, 9, 1, 1}, FindCase{{0, 5, 5, 9}, 2, 5, 3, 1},
                             FindCase{{0, 9, 9}, 2, 9, 2, 1},
                             // Unsigned times: the pair straddles the sign bit.
                             FindCase{{0, 0xFFFFFFF0u}, 2, 0x80000000u, 1, 1},
                             // Times outside the keys: the nearest pair, result 0.
                             FindCase{k0_5_9, 2, 10, 2, 0}, FindCase{{10, 20}, 2, 5, 1, 0},
                             // One key has no key before it: that key, result 0.
                             FindCase{{0}, 2, 0, 0, 0}, FindCase{{0}, 5, 3, 0, 0}));

TEST(FindKey, SequenceWithoutKeysStoresNull) {
    KeySeq empty{0, 0, 0, nullptr, nullptr};
    Key* found = reinterpret_cast<Key*>(0x1);
    EXPECT_EQ(vft32FindKey(&empty, &found, 2, 0), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(vft32FindKey(nullptr, &found, 2, 0), 0);
    EXPECT_EQ(vft32FindKey(&empty, nullptr, 0, 0), 0);
}

// What the frame action relies on, over many sequences: with span above 1 the
// stored key has a key before it, and the two bracket every time of the clip.
TEST(FindKey, PairAlwaysBracketsTimesOfTheClip) {
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint32_t> times = {0};
        int count = 2 + static_cast<int>(random() % 8);
        for (int i = 1; i < count; ++i)
            times.push_back(times.back() + random() % 4); // equal times too
        HandMadeSeq made(times);
        for (uint32_t t = 0; t <= times.back(); ++t) {
            Key* found = nullptr;
            ASSERT_EQ(vft32FindKey(&made.seq, &found, 2, t), 1);
            ptrdiff_t index = found - made.keys.data();
            ASSERT_GE(index, 1);
            ASSERT_LT(index, count);
            ASSERT_LE(found[-1].time, t);
            ASSERT_GE(found->time, t);

            Key* inForce = nullptr;
            ASSERT_EQ(vft32FindKey(&made.seq, &inForce, 1, t), 1);
            ASSERT_LE(inForce->time, t);
            ASSERT_TRUE(inForce == &made.keys.back() || inForce[1].time > t);
        }
    }
}

} // namespace
