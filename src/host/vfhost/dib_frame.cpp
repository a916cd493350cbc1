/*
 * Builds 24-bit bottom-up frames and moves packed top-down pixels into and out of them.
 * newDibFrame checks the size before it computes or allocates anything, and its later narrowing
 * casts rely on that; the two copy functions then work from the header and stride it set. Packed
 * pictures whose rows need no padding can do without the copy and use a top-down header over their
 * own memory.
 */
#include "host/vfhost/dib_frame.h"

#include <cstring>
#include <new>

#include "core/abi/dib_format.h"
#include "host/vfhost/host_failure.h"

void checkDibSize(int32_t width, int32_t height, const std::string& what) {
    if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide)
        fail(what + ": a frame of " + std::to_string(width) + "x" + std::to_string(height) +
             " pixels is not supported (each side 1.." + std::to_string(kMaxFrameSide) + ")");
    // Both sides can be in range and the frame still too large: at width 32768 a row is 98304
    // bytes, so 21845 rows pass and 21846 do not.
    if (dibRowStride(static_cast<uint32_t>(width), 24) * static_cast<uint64_t>(height) > kMaxFrameBytes)
        fail(what + ": a frame of " + std::to_string(width) + "x" + std::to_string(height) +
             " pixels is too large (more than 2 GiB)");
}

void failTooLargeForMemory(const std::string& what, int32_t width, int32_t height) {
    const uint64_t stride = dibRowStride(static_cast<uint32_t>(width), 24);
    // Rounded up to whole MiB: 1920x1080 is 6,220,800 bytes, reported as 6.
    const uint64_t mebibytes = (stride * static_cast<uint64_t>(height) + (1u << 20) - 1) >> 20;
    fail(what + ": a frame of " + std::to_string(width) + "x" + std::to_string(height) + " pixels (" +
         std::to_string(mebibytes) + " MiB) is too large for the memory of this 32-bit program");
}

DibFrame newDibFrame(int32_t width, int32_t height, const std::string& what) {
    checkDibSize(width, height, what);
    DibFrame frame;
    frame.header.biSize = sizeof(BITMAPINFOHEADER);
    frame.header.biWidth = width;
    frame.header.biHeight = height;
    frame.header.biPlanes = 1;
    frame.header.biBitCount = 24;
    frame.header.biCompression = BI_RGB;
    frame.stride = static_cast<int32_t>(dibRowStride(static_cast<uint32_t>(width), 24));
    frame.header.biSizeImage = static_cast<DWORD>(static_cast<size_t>(frame.stride) * height);
    try {
        // Zeros also fill the padding at row ends, which the pixel copies do not touch.
        frame.bits.assign(frame.header.biSizeImage, 0);
    } catch (const std::bad_alloc&) {
        failTooLargeForMemory(what, width, height);
    }
    return frame;
}

namespace {

// One row of 3-byte pixels, its first and third bytes swapped on the way
// when the other side is red-green-blue.
void copyPixelRow(const uint8_t* in, uint8_t* out, size_t rowBytes, bool swapRedBlue) {
    if (!swapRedBlue) {
        std::memcpy(out, in, rowBytes);
        return;
    }
    // The swap is its own inverse, so one loop serves both directions. rowBytes must be a multiple
    // of 3.
    for (size_t i = 0; i < rowBytes; i += 3) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
    }
}

} // namespace

void fillDibFromTopDown(DibFrame& frame, const uint8_t* pixels, bool redFirst) {
    const size_t rowBytes = static_cast<size_t>(frame.width()) * 3;
    for (int32_t y = 0; y < frame.height(); ++y)
        copyPixelRow(pixels + rowBytes * y, frame.rowFromTop(y), rowBytes, redFirst);
}

void copyDibToTopDown(const DibFrame& frame, uint8_t* pixels, bool redFirst) {
    const size_t rowBytes = static_cast<size_t>(frame.width()) * 3;
    for (int32_t y = 0; y < frame.height(); ++y)
        copyPixelRow(frame.rowFromTop(y), pixels + rowBytes * y, rowBytes, redFirst);
}

bool packedRowsAreDib(int32_t width, int32_t bitsPerPixel) {
    // Four 24-bit pixels make 12 bytes and pass; five make 15 and would need a byte of padding.
    return (static_cast<int64_t>(width) * (bitsPerPixel / 8)) % 4 == 0;
}

BITMAPINFOHEADER topDownDibHeader(int32_t width, int32_t height, int32_t bitsPerPixel) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = BI_RGB;
    // Counts no padding, so it matches the DIB's size just where packedRowsAreDib holds.
    header.biSizeImage =
        static_cast<DWORD>(static_cast<size_t>(width) * (bitsPerPixel / 8) * static_cast<size_t>(height));
    return header;
}
