#include "host/vft32/preview_picture.h"

#include <cstring>
#include <utility>

#include "core/abi/dib_format.h"

namespace {

constexpr int32_t kMaxSide = 16384;
constexpr int32_t kGeneratedWidth = 160, kGeneratedHeight = 120;

// Widths are at most kMaxSide.
int32_t strideOf(int32_t width) {
    return static_cast<int32_t>(dibRowStride(static_cast<uint32_t>(width), 24));
}

// A pixel of hue (degrees), saturation and value (0..255), bytes blue, green, red.
void putHsv(uint8_t* pixel, int32_t hue, int32_t saturation, int32_t value) {
    const int32_t chroma = value * saturation / 255;
    const int32_t rise = chroma * (hue % 60) / 60;
    const int32_t low = value - chroma;
    int32_t r, g, b;
    switch (hue / 60 % 6) {
    case 0:
        r = value, g = low + rise, b = low;
        break;
    case 1:
        r = value - rise, g = value, b = low;
        break;
    case 2:
        r = low, g = value, b = low + rise;
        break;
    case 3:
        r = low, g = value - rise, b = value;
        break;
    case 4:
        r = low + rise, g = low, b = value;
        break;
    default:
        r = value, g = low, b = value - rise;
        break;
    }
    pixel[0] = static_cast<uint8_t>(b);
    pixel[1] = static_cast<uint8_t>(g);
    pixel[2] = static_cast<uint8_t>(r);
}

// Every hue across, saturation falling from full to a fifth downwards, and a
// gray ramp along the bottom, which no hue or saturation shift changes.
Picture generatedPicture() {
    Picture picture;
    picture.width = kGeneratedWidth;
    picture.height = kGeneratedHeight;
    picture.stride = strideOf(kGeneratedWidth);
    if (!picture.bits.reset(static_cast<size_t>(picture.stride) * picture.height))
        return Picture{};
    const int32_t colourRows = kGeneratedHeight * 3 / 4;
    for (int32_t fromTop = 0; fromTop < kGeneratedHeight; ++fromTop) {
        uint8_t* row = picture.bits.data() + static_cast<size_t>(kGeneratedHeight - 1 - fromTop) * picture.stride;
        for (int32_t x = 0; x < kGeneratedWidth; ++x) {
            if (fromTop < colourRows) {
                const int32_t saturation = 255 - fromTop * 204 / (colourRows - 1);
                putHsv(row + 3 * x, x * 360 / kGeneratedWidth, saturation, 235);
            } else {
                const uint8_t gray = static_cast<uint8_t>(x * 255 / (kGeneratedWidth - 1));
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = gray;
            }
        }
    }
    return picture;
}

// Both made when the library is loaded, so that no first use has to guard them.
const Picture generatedPreview = generatedPicture();
Picture pictureSetByHost;

Picture& hostPicture() {
    return pictureSetByHost;
}

} // namespace

BITMAPINFO formatOf(const Picture& picture) {
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = picture.width;
    format.bmiHeader.biHeight = picture.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

VFT32_API int32_t HUE_CDECL vft32SetPreviewPicture(const BITMAPINFOHEADER* format, const void* bits) {
    if (format == nullptr) {
        hostPicture() = Picture{};
        return 1;
    }
    const int32_t height = format->biHeight < 0 ? -format->biHeight : format->biHeight;
    if (bits == nullptr || format->biBitCount != 24 || format->biCompression != BI_RGB || format->biWidth < 1 ||
        format->biWidth > kMaxSide || height < 1 || height > kMaxSide)
        return 0;
    Picture picture;
    picture.width = format->biWidth;
    picture.height = height;
    picture.stride = strideOf(picture.width);
    if (!picture.bits.reset(static_cast<size_t>(picture.stride) * height))
        return 0;
    const uint8_t* source = static_cast<const uint8_t*>(bits);
    for (int32_t row = 0; row < height; ++row) {
        // A top-down picture (negative height) has its top row first.
        const int32_t sourceRow = format->biHeight < 0 ? height - 1 - row : row;
        std::memcpy(picture.bits.data() + static_cast<size_t>(row) * picture.stride,
                    source + static_cast<size_t>(sourceRow) * picture.stride, static_cast<size_t>(picture.width) * 3);
    }
    hostPicture() = std::move(picture);
    return 1;
}

const Picture& previewPicture() {
    return hostPicture().width > 0 ? hostPicture() : generatedPreview;
}

Picture fitPicture(const Picture& picture, int32_t maxWidth, int32_t maxHeight) {
    Picture fitted;
    if (picture.width < 1 || picture.height < 1 || maxWidth < 1 || maxHeight < 1)
        return fitted;
    int64_t width = maxWidth;
    int64_t height = int64_t{picture.height} * maxWidth / picture.width;
    if (height > maxHeight) {
        height = maxHeight;
        width = int64_t{picture.width} * maxHeight / picture.height;
    }
    fitted.width = width > 0 ? static_cast<int32_t>(width) : 1;
    fitted.height = height > 0 ? static_cast<int32_t>(height) : 1;
    fitted.stride = strideOf(fitted.width);

    BITMAPINFO target = formatOf(fitted);
    void* targetBits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = CreateDIBSection(dc, &target, DIB_RGB_COLORS, &targetBits, nullptr, 0);
    bool scaled = false;
    if (dc != nullptr && section != nullptr) {
        HGDIOBJ old = SelectObject(dc, section);
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        BITMAPINFO source = formatOf(picture);
        scaled = StretchDIBits(dc, 0, 0, fitted.width, fitted.height, 0, 0, picture.width, picture.height,
                               picture.bits.data(), &source, DIB_RGB_COLORS, SRCCOPY) != 0;
        GdiFlush();
        if (scaled) {
            const uint8_t* from = static_cast<const uint8_t*>(targetBits);
            scaled = fitted.bits.assign(from, static_cast<size_t>(fitted.stride) * fitted.height);
        }
        SelectObject(dc, old);
    }
    if (section != nullptr)
        DeleteObject(section);
    if (dc != nullptr)
        DeleteDC(dc);
    if (!scaled)
        return Picture{};
    return fitted;
}
