// A frame as the filter gets it: 24-bit, bottom-up (the first row in memory is
// the picture's bottom row), each row padded to a multiple of 4 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/vfhost/bitmap_header.h"

struct DibFrame {
    BITMAPINFOHEADER header = {};
    int32_t stride = 0; // bytes from one row to the next
    std::vector<uint8_t> bits;

    int32_t width() const { return header.biWidth; }
    int32_t height() const { return header.biHeight; }
    uint8_t* rowFromTop(int32_t y) { return bits.data() + static_cast<size_t>(height() - 1 - y) * stride; }
    const uint8_t* rowFromTop(int32_t y) const { return bits.data() + static_cast<size_t>(height() - 1 - y) * stride; }
};

// The largest side the host takes; frames are also held below 2 GiB.
constexpr int32_t kMaxFrameSide = 32768;
constexpr uint64_t kMaxFrameBytes = 0x7FFFFFFF;

// Fails, naming `what`, for sizes outside 1..kMaxFrameSide or frames of more
// than kMaxFrameBytes.
void checkDibSize(int32_t width, int32_t height, const std::string& what);
// A zero-filled frame. Sizes outside 1..kMaxFrameSide fail, naming `what`,
// and so does a frame that does not fit in memory.
DibFrame newDibFrame(int32_t width, int32_t height, const std::string& what);

// Fails, naming `what`, for a frame of that size the process cannot hold.
[[noreturn]] void failTooLargeForMemory(const std::string& what, int32_t width, int32_t height);

// Rows of packed pixels, top row first, 3 bytes a pixel, in blue-green-red
// order or, with `redFirst`, red-green-blue; converted into and out of `frame`.
void fillDibFromTopDown(DibFrame& frame, const uint8_t* pixels, bool redFirst);
void copyDibToTopDown(const DibFrame& frame, uint8_t* pixels, bool redFirst);

// Packed top-down rows whose length is a multiple of 4 bytes are already a
// top-down DIB: no padding, the first row in memory the picture's top row.
// Rows of 4-byte pixels always are.
bool packedRowsAreDib(int32_t width, int32_t bitsPerPixel = 24);
// The header of such a frame (a negative height: top-down).
BITMAPINFOHEADER topDownDibHeader(int32_t width, int32_t height, int32_t bitsPerPixel = 24);
