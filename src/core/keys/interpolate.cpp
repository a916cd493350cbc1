#include "core/keys/interpolate.h"

#include <cstring>

#include "core/keys/default_rounding.h"

namespace {

// Kept out of line, so that none of its arithmetic moves outside the
// stretch with the default rounding.
__attribute__((noinline)) void interpolateShifts(uint32_t offset, uint32_t span, const HueOption& from,
                                                 const HueOption& to, HueOption& out) {
    const double x = static_cast<double>(offset) / static_cast<double>(span);
    out.hueShift = interpolateValue(from.hueShift, to.hueShift, x);
    out.saturationShift = interpolateValue(from.saturationShift, to.saturationShift, x);
}

} // namespace

int32_t interpolateValue(int32_t from, int32_t to, double x) {
    // The difference wraps like the host's 32-bit arithmetic; every step is
    // rounded to double, and the sum truncates toward zero.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
    const double p = static_cast<double>(d) * x;
    const double s = p + 0.5;
    const int64_t n = static_cast<int64_t>(s);
    return static_cast<int32_t>(static_cast<uint32_t>(from) + static_cast<uint32_t>(n));
}

int32_t interpolateOption(uint32_t time, const Key& from, const Key& to, HueOption& out) {
    if (time == from.time) {
        std::memcpy(&out, from.option, sizeof out);
        return 1;
    }
    if (time == to.time) {
        std::memcpy(&out, to.option, sizeof out);
        return 1;
    }
    const uint32_t span = to.time - from.time;
    if (span == 0)
        return 0;
    const DefaultRounding rounding;
    interpolateShifts(time - from.time, span, *from.option, *to.option, out);
    return 1;
}
