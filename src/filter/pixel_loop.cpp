#include "filter/pixel_loop.h"

#include "filter/hsv.h"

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

void filterRowScalar(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel,
                     PixelShift shift, ChannelOrder order) {
    const int32_t blueAt = order == ChannelOrder::Rgb ? 2 : 0, redAt = 2 - blueAt;
    for (int32_t k = 0; k < width; ++k) {
        const uint8_t* in = src + static_cast<intptr_t>(k) * bytesPerPixel;
        uint8_t* out = dst + static_cast<intptr_t>(k) * bytesPerPixel;
        uint8_t bgr[3] = {in[blueAt], in[1], in[redAt]};
        HsvPixel hsv;
        hsvFromBgr(&hsv, bgr);
        if (hsv.hue != HUE_UNDEFINED)
            hsv.hue += shift.hue;
        hsv.saturation += shift.saturationStep;
        if (hsv.saturation >= 255)
            hsv.saturation = 255;
        if (hsv.saturation <= 0)
            hsv.saturation = 0;
        // The pixel is read whole before any byte is written: `out` may be `in`.
        const uint8_t fourth = bytesPerPixel == 4 ? in[3] : 0;
        bgrFromHsv(bgr, &hsv);
        out[blueAt] = bgr[0];
        out[1] = bgr[1];
        out[redAt] = bgr[2];
        if (bytesPerPixel == 4)
            out[3] = fourth;
    }
}
