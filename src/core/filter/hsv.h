// The integer HSV pixel model. Pure: no state, no platform.
#pragma once
#include <cstdint>

constexpr int32_t HUE_UNDEFINED = 0x7FFF; // the hue of a gray pixel

struct HsvPixel {
    int32_t hue;        // 0..360, or HUE_UNDEFINED
    int32_t saturation; // 0..255, 0 for gray
    int32_t value;      // 0..255, the largest byte
};

// Reads bytes 0, 1, 2 (blue, green, red) of `bgr`.
void hsvFromBgr(HsvPixel* hsv, const uint8_t* bgr);

// Writes exactly three bytes at `bgr`. Hues outside 0..360 after one wrap are
// reduced modulo 360.
void bgrFromHsv(uint8_t* bgr, const HsvPixel* hsv);
