#include "linux/huevideo/frames/streamed_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// Streamed copies go in 16-byte blocks between an unaligned head and tail:
// every start within a block and lengths on both sides of the block size,
// each giving exactly the source's bytes and touching nothing around them.
TEST(StreamedCopy, GivesTheBytesOfTheSourceAndNothingMore) {
    const size_t lengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 100, 4099};
    std::vector<uint8_t> source(4200);
    for (size_t k = 0; k < source.size(); ++k)
        source[k] = uint8_t(k * 7 + 3);
    for (size_t start = 0; start < 17; ++start)
        for (size_t from = 0; from < 3; ++from)
            for (size_t length : lengths) {
                SCOPED_TRACE("to +" + std::to_string(start) + ", from +" + std::to_string(from) + ", " +
                             std::to_string(length) + " bytes");
                alignas(64) uint8_t target[4200 + 64];
                std::fill(std::begin(target), std::end(target), uint8_t(0xa5));
                copyStreamed(target + start, source.data() + from, length);
                finishStreamedCopies();
                size_t wrong = 0;
                for (size_t k = 0; k < sizeof target; ++k) {
                    const bool inside = k >= start && k < start + length;
                    const uint8_t want = inside ? source[from + k - start] : uint8_t(0xa5);
                    if (target[k] != want && ++wrong <= 3)
                        ADD_FAILURE() << "byte " << k << ": " << int(target[k]) << ", wanted " << int(want)
                                      << (inside ? " (copied)" : " (outside the copy)");
                }
                EXPECT_EQ(wrong, 0u);
            }
}
