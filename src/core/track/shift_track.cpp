#include "core/track/shift_track.h"

#include <algorithm>

#include "core/abi/option.h"
#include "core/keys/interpolate.h"

namespace {

HueOption optionOf(Shifts shifts) {
    HueOption option = {};
    option.hueShift = shifts.hue;
    option.saturationShift = shifts.saturation;
    return option;
}

Shifts shiftsOf(const KeyEntry& key) {
    return Shifts{key.hueShift, key.saturationShift};
}

} // namespace

PixelShift pixelShiftOf(Shifts shifts) {
    return pixelShiftFromOption(optionOf(shifts));
}

Shifts shiftsAtTime(const ShiftTrack& track, uint32_t time) {
    const std::vector<KeyEntry>& keys = track.keys;
    if (time < keys.front().time)
        return shiftsOf(keys.front());
    if (time >= keys.back().time)
        return shiftsOf(keys.back());
    const auto later =
        std::upper_bound(keys.begin(), keys.end(), time, [](uint32_t t, const KeyEntry& key) { return t < key.time; });
    const auto earlier = later - 1;
    HueOption fromOption = optionOf(shiftsOf(*earlier)), toOption = optionOf(shiftsOf(*later));
    const Key from{earlier->time, &fromOption}, to{later->time, &toOption};
    HueOption at = {};
    if (interpolateOption(time, from, to, at) == 0)
        return shiftsOf(*later);
    return Shifts{at.hueShift, at.saturationShift};
}
