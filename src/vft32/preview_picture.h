// The picture the settings dialog shows and previews: one the host program
// sets with vft32SetPreviewPicture, or a generated one.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "host/vft32.h"

// A 24-bit bottom-up picture, rows padded to 4 bytes, as a frame job wants it.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> bits;
};

// Copies the host's picture for every later settings dialog: a 24-bit BI_RGB
// picture, bottom-up or top-down, at most 16384 pixels each way. A null
// format goes back to the generated picture. 1 when taken; 0, keeping the
// picture as it was, for any other format or null bits.
VFT32_API int32_t HUE_CDECL vft32SetPreviewPicture(const BITMAPINFOHEADER* format, const void* bits);

// The picture set last, or the generated one: 160 x 120 pixels of hues
// across and falling saturation downwards, above a gray ramp.
const Picture& previewPicture();

// The header that describes `picture` to GDI.
BITMAPINFO formatOf(const Picture& picture);

// `picture` scaled to fit within maxWidth x maxHeight, its proportions kept
// (at least 1 x 1); an empty picture when the scaling fails.
Picture fitPicture(const Picture& picture, int32_t maxWidth, int32_t maxHeight);
