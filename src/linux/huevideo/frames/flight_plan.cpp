#include "linux/huevideo/frames/flight_plan.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "linux/huevideo/job/memory_limit.h"

namespace {

constexpr uint64_t kBudget = uint64_t(512) << 20;

} // namespace

uint64_t flightBytes(const FlightPlan& plan, const FrameSizes& sizes, bool ring) {
    // A packing worker holds a decoded frame while it converts it or waits
    // for its turn, an unpacking one a result; each queue holds `queued`.
    uint64_t bytes = sizes.decoded * (plan.queued + plan.packers) + sizes.result * (plan.queued + plan.unpackers);
    if (!ring)
        bytes += sizes.packed * (2 * plan.pooled + plan.packers + plan.unpackers);
    return bytes;
}

FlightPlan planFlight(const FrameSizes& sizes, size_t wantedPackers, size_t wantedUnpackers, bool ring,
                      uint64_t budget) {
    FlightPlan plan;
    plan.packers = std::max<size_t>(1, wantedPackers);
    plan.unpackers = std::max<size_t>(1, wantedUnpackers);
    while (flightBytes(plan, sizes, ring) > budget) {
        if (plan.unpackers > 1)
            --plan.unpackers;
        else if (plan.packers > 1)
            --plan.packers;
        else if (plan.queued > 1 || plan.pooled > 1)
            plan.queued = plan.pooled = 1;
        else
            break;
    }
    plan.bytes = flightBytes(plan, sizes, ring);
    return plan;
}

int hostProgramWorkers(int width, int height) {
    const uint64_t area = uint64_t(std::max(width, 1)) * uint64_t(std::max(height, 1));
    return area > uint64_t(1920) * 1080 ? 4 : 2;
}

uint64_t flightBudget() {
    const uint64_t limit = memoryLimitBytes();
    return limit == 0 ? kBudget : std::min(kBudget, limit / 8);
}

MemoryNeed leastVideoNeed(int width, int height, int decodedFormat, int packedBytesPerPixel) {
    const uint64_t area = uint64_t(std::max(width, 1)) * uint64_t(std::max(height, 1));
    const int bytes = av_image_get_buffer_size(AVPixelFormat(decodedFormat), width, height, 1);
    FrameSizes sizes;
    sizes.decoded = bytes > 0 ? uint64_t(bytes) : area * 4;
    sizes.packed = area * uint64_t(packedBytesPerPixel);
    sizes.result = sizes.decoded;
    FlightPlan fewest;
    fewest.queued = fewest.pooled = 1;
    MemoryNeed need;
    // An encoder holds a few frames at the least (its references and the
    // one it codes).
    need.own = flightBytes(fewest, sizes, true) + 3 * sizes.result;
    // The ring's fewest slots, and one frame's room beside them.
    need.shared = 4 * sizes.packed;
    need.host = sizes.packed;
    return need;
}
