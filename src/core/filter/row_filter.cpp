#include "core/filter/row_filter.h"

#include "core/filter/hsv.h"

PixelShift pixelShiftFromOption(const HueOption& option) {
    int32_t hue = option.hueShift;
    if (hue < HUE_MIN || hue > HUE_MAX) {
        // An extrapolated key: the colour depends on the hue modulo 360 only.
        hue %= 360;
        if (hue > HUE_MAX)
            hue -= 360;
        else if (hue < HUE_MIN)
            hue += 360;
    }
    int64_t step = static_cast<int64_t>(option.saturationShift) * 255 / 100;
    // A saturation of 0..255 saturates the same past a step of 255 either way.
    if (step > 255)
        step = 255;
    else if (step < -255)
        step = -255;
    return {hue, static_cast<int32_t>(step)};
}

namespace {

// Red-first pixels go through the model as their blue-first counterparts.
template <ChannelOrder Order>
void filterRowScalarIn(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift) {
    for (int32_t k = 0; k < width; ++k) {
        const uint8_t* in = src + static_cast<intptr_t>(k) * bytesPerPixel;
        uint8_t* out = dst + static_cast<intptr_t>(k) * bytesPerPixel;
        uint8_t swapped[3] = {in[2], in[1], in[0]};
        HsvPixel hsv;
        hsvFromBgr(&hsv, Order == ChannelOrder::Rgb ? swapped : in);
        if (hsv.hue != HUE_UNDEFINED)
            hsv.hue += shift.hue;
        hsv.saturation += shift.saturationStep;
        if (hsv.saturation >= 255)
            hsv.saturation = 255;
        if (hsv.saturation <= 0)
            hsv.saturation = 0;
        // The pixel is read whole before any byte is written: `out` may be `in`.
        const uint8_t fourth = bytesPerPixel == 4 ? in[3] : 0;
        if (Order == ChannelOrder::Rgb) {
            bgrFromHsv(swapped, &hsv);
            out[0] = swapped[2];
            out[1] = swapped[1];
            out[2] = swapped[0];
        } else {
            bgrFromHsv(out, &hsv);
        }
        if (bytesPerPixel == 4)
            out[3] = fourth;
    }
}

} // namespace

void filterRowScalar(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                     ChannelOrder order) {
    if (order == ChannelOrder::Rgb)
        filterRowScalarIn<ChannelOrder::Rgb>(src, dst, width, bytesPerPixel, shift);
    else
        filterRowScalarIn<ChannelOrder::Bgr>(src, dst, width, bytesPerPixel, shift);
}
