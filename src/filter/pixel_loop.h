// The per-pixel hue and saturation shift over one row. Pure.
#pragma once
#include <cstdint>

#include "abi/option.h"

// What a frame's option comes to per pixel, derived once per frame.
struct PixelShift {
    int32_t hue;             // degrees, brought into -180..180
    int32_t saturationStep;  // saturation shift * 255 / 100, truncated, within -255..255
};

PixelShift pixelShiftFromOption(const HueOption& option);

// One row of `width` pixels of 3 bytes (bgr) or 4 bytes (bgr and a fourth
// byte carried unchanged). `dst` may equal `src`; nothing past the row's
// pixels is read or written.
typedef void (*RowFilter)(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel,
                          PixelShift shift);

// The reference: one pixel at a time through the HSV model.
void filterRowScalar(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel,
                     PixelShift shift);

// The row filter used for frames: the fastest one this processor runs.
RowFilter selectRowFilter();
