// The picture the settings dialog shows and previews: one the host program
// sets with vft32SetPreviewPicture (abi/vft32_host.h), or a generated one.
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/abi/vft32_host.h"
#include "host/vft32/pixel_buffer.h"

// A 24-bit bottom-up picture, rows padded to 4 bytes, as a frame job wants it.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    PixelBuffer<uint8_t> bits;
};

// The picture set last, or the generated one: 160 x 120 pixels of hues
// across and falling saturation downwards, above a gray ramp (empty when
// the library could not make it).
const Picture& previewPicture();

// The header that describes `picture` to GDI.
BITMAPINFO formatOf(const Picture& picture);

// `picture` scaled to fit within maxWidth x maxHeight, its proportions kept
// (at least 1 x 1); an empty picture when the scaling fails.
Picture fitPicture(const Picture& picture, int32_t maxWidth, int32_t maxHeight);
