// The frames a video job keeps in flight, chosen by their bytes: a 1080p
// job keeps every worker it wants, an 8K one as many as its budget holds.
#include <gtest/gtest.h>

#include "linux/huevideo/frames/flight_plan.h"

namespace {

constexpr uint64_t kMB = uint64_t(1) << 20;

// yuv420p decoded and encoded, bgr24 packed.
FrameSizes sizesOf(uint64_t width, uint64_t height) {
    FrameSizes sizes;
    sizes.decoded = sizes.result = width * height * 3 / 2;
    sizes.packed = width * height * 3;
    return sizes;
}

} // namespace

TEST(FlightPlan, BoundByBytesNotByCount) {
    const struct {
        const char* what;
        FrameSizes sizes;
        size_t wantedPackers, wantedUnpackers;
        bool ring;
        uint64_t budget;
        size_t queued, packers, unpackers, pooled;
        uint64_t bytes;
    } cases[] = {
        // (3 110 400 bytes decoded: (2 + 4) + (2 + 2) of them)
        {"1080p, with a ring: as wanted", sizesOf(1920, 1080), 4, 2, true, 512 * kMB, 2, 4, 2, 3, 10 * 3110400},
        // (and 2 * 3 + 4 + 2 packed frames of 6 220 800 bytes)
        {"1080p through the pipes: as wanted", sizesOf(1920, 1080), 4, 2, false, 512 * kMB, 2, 4, 2, 3,
         10 * 3110400 + 12 * uint64_t(6220800)},
        // (49 766 400 bytes decoded: (2 + 2) + (2 + 4) of them, 498 MB)
        {"8K, with a ring: unpacking workers fewer", sizesOf(7680, 4320), 2, 8, true, 512 * kMB, 2, 2, 4, 3,
         10 * uint64_t(49766400)},
        {"8K through the pipes: one of each, over the budget", sizesOf(7680, 4320), 8, 8, false, 512 * kMB, 1, 1, 1, 1,
         4 * uint64_t(49766400) + 4 * uint64_t(99532800)},
        {"no workers wanted: one of each all the same", sizesOf(64, 48), 0, 0, true, 512 * kMB, 2, 1, 1, 3, 6 * 4608},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FlightPlan plan = planFlight(c.sizes, c.wantedPackers, c.wantedUnpackers, c.ring, c.budget);
        EXPECT_EQ(plan.queued, c.queued);
        EXPECT_EQ(plan.packers, c.packers);
        EXPECT_EQ(plan.unpackers, c.unpackers);
        EXPECT_EQ(plan.pooled, c.pooled);
        EXPECT_EQ(plan.bytes, c.bytes);
        if (c.packers > 1 || c.unpackers > 1) {
            EXPECT_LE(plan.bytes, c.budget);
        }
    }
}
