#include <gtest/gtest.h>

#include <vector>

#include "hue_vft/dialog/preview_keys.h"

namespace {

// Keys at `times`; the result names keys by their index, -1 for none.
struct PairCase {
    const char* name;
    std::vector<uint32_t> times;
    uint32_t endTime;
    uint32_t previewTime;
    int from, to;
};

int indexOf(const std::vector<Key>& keys, const Key* key) {
    return key == nullptr ? -1 : static_cast<int>(key - keys.data());
}

TEST(PreviewPair, PairsTheKeysAroundThePreviewTime) {
    const std::vector<PairCase> cases = {
        {"at the first key", {0, 5, 9}, 9, 0, 0, 1},
        {"between the first two", {0, 5, 9}, 9, 3, 0, 1},
        {"at a middle key it begins the pair", {0, 5, 9}, 9, 5, 1, 2},
        {"between the last two", {0, 5, 9}, 9, 7, 1, 2},
        {"at the end key", {0, 5, 9}, 9, 9, 1, 2},
        {"after the end key", {0, 5, 9}, 9, 12, 1, 2},
        {"far after the end key", {0, 5, 9}, 9, 0xFFFFFFFFu, 1, 2},
        {"the end key stops the walk before a later key", {0, 5, 9, 20}, 9, 15, 1, 2},
        {"no end key and past the last: the last key", {0, 5, 9}, 30, 40, 1, 2},
        {"two keys", {0, 9}, 9, 4, 0, 1},
        {"times compare unsigned", {0, 0x80000000u, 0xFFFFFFF0u}, 0xFFFFFFF0u, 0x80000001u, 1, 2},
        // The first key found: its option is copied, there is no pair.
        {"a first key later than the preview time", {3, 9}, 9, 1, -1, 0},
        {"a first key at the end time", {0, 0}, 0, 4, -1, 0},
        {"a sequence of one key", {0}, 0, 7, -1, 0},
        {"one key not at the end time", {0}, 5, 7, -1, 0},
    };
    for (const PairCase& c : cases) {
        std::vector<Key> keys;
        for (uint32_t t : c.times)
            keys.push_back(Key{t, nullptr});
        KeySeq seq = {};
        seq.endTime = c.endTime;
        seq.count = static_cast<int32_t>(keys.size());
        seq.keys = keys.data();
        const PreviewPair pair = findPreviewPair(seq, c.previewTime);
        EXPECT_EQ(indexOf(keys, pair.from), c.from) << c.name;
        EXPECT_EQ(indexOf(keys, pair.to), c.to) << c.name;
    }
}

TEST(PreviewPair, WalksNoFurtherThanTheCount) {
    // Keys beyond the count are not the sequence's, even when they would stop the walk.
    std::vector<Key> keys = {{0, nullptr}, {5, nullptr}, {9, nullptr}, {20, nullptr}};
    KeySeq seq = {};
    seq.endTime = 9;
    seq.count = 2;
    seq.keys = keys.data();
    const PreviewPair pair = findPreviewPair(seq, 7);
    EXPECT_EQ(pair.from, &keys[0]);
    EXPECT_EQ(pair.to, &keys[1]);
}

TEST(PreviewPair, NoKeysGiveNoPair) {
    Key key = {0, nullptr};
    for (int32_t count : {0, -1}) {
        KeySeq seq = {};
        seq.count = count;
        seq.keys = &key;
        const PreviewPair pair = findPreviewPair(seq, 0);
        EXPECT_EQ(pair.from, nullptr);
        EXPECT_EQ(pair.to, nullptr);
    }
    KeySeq empty = {};
    empty.count = 3;
    EXPECT_EQ(findPreviewPair(empty, 0).to, nullptr);
}

} // namespace
