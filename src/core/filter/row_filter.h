// The per-pixel hue and saturation shift over one row. Pure.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

// What a frame's option comes to per pixel, derived once per frame.
struct PixelShift {
    int32_t hue;            // degrees, brought into -180..180
    int32_t saturationStep; // saturation shift * 255 / 100, truncated, within -255..255
};

PixelShift pixelShiftFromOption(const HueOption& option);

// Which colour a pixel's first byte holds: blue (the module's frames) or red
// (RGBA frames of the Linux front ends). Green is always byte 1.
enum class ChannelOrder : int32_t { Bgr = 0, Rgb = 1 }; // byte 0 blue, or byte 0 red

// One row of `width` pixels of 3 bytes or of 4 bytes (a fourth byte carried
// unchanged), in the given channel order. `dst` may equal `src`; nothing past
// the row's pixels is read or written.
typedef void (*RowFilter)(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                          ChannelOrder order);

// The reference: one pixel at a time through the HSV model.
void filterRowScalar(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                     ChannelOrder order);

// The row filter used for frames: the fastest one this processor runs.
RowFilter selectRowFilter();
