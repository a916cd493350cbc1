#include "core/filter/hsv.h"

namespace {

// A rounded sixth of one byte difference: 0..60.
inline int32_t sixth(int32_t n, int32_t d) {
    return (60 * n + d / 2) / d;
}

} // namespace

void hsvFromBgr(HsvPixel* hsv, const uint8_t* bgr) {
    const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
    int32_t max = r, min = r;
    if (g > max)
        max = g;
    if (b > max)
        max = b;
    if (g < min)
        min = g;
    if (b < min)
        min = b;
    const int32_t d = max - min;
    hsv->value = max;
    if (d == 0) {
        hsv->saturation = 0;
        hsv->hue = HUE_UNDEFINED;
        return;
    }
    hsv->saturation = (max / 2 + 255 * d) / max;
    if (r >= b && r >= g) {
        hsv->hue = g >= b ? sixth(g - b, d) : 300 + sixth(r - b, d);
    } else if (b >= g) {
        hsv->hue = g >= r ? 180 + sixth(b - g, d) : 240 + sixth(r - g, d);
    } else {
        hsv->hue = r >= b ? 60 + sixth(g - r, d) : 120 + sixth(b - r, d);
    }
}

void bgrFromHsv(uint8_t* bgr, const HsvPixel* hsv) {
    int32_t h = hsv->hue;
    const int32_t s = hsv->saturation;
    const int32_t v = hsv->value;
    if (h == HUE_UNDEFINED || s == 0) {
        bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(v);
        return;
    }
    if (h > 360)
        h -= 360;
    else if (h < 0)
        h += 360;
    if (h < 0 || h > 360) {
        // Only a shift outside -180..180 gets here; the colour depends on the
        // hue modulo 360 alone.
        h %= 360;
        if (h < 0)
            h += 360;
    }
    const int32_t chroma = (v * s + 127) / 255;
    const int32_t lo = v - chroma;
    const int32_t x = ((h % 60) * chroma + 30) / 60;
    int32_t blue, green, red;
    switch (h / 60) {
    case 1:
        blue = lo;
        green = v;
        red = v - x;
        break;
    case 2:
        blue = lo + x;
        green = v;
        red = lo;
        break;
    case 3:
        blue = v;
        green = v - x;
        red = lo;
        break;
    case 4:
        blue = v;
        green = lo;
        red = lo + x;
        break;
    case 5:
        blue = v - x;
        green = lo;
        red = v;
        break;
    default:
        blue = lo;
        green = lo + x;
        red = v;
        break;
    }
    bgr[0] = static_cast<uint8_t>(blue);
    bgr[1] = static_cast<uint8_t>(green);
    bgr[2] = static_cast<uint8_t>(red);
}
