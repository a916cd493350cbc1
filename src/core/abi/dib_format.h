// The frames that cross to the host are device-independent bitmaps: rows of
// pixels, each row padded to a whole number of 32-bit words.
#pragma once
#include <cstdint>

// Bytes from one row of a bitmap `width` pixels wide, `bitCount` bits a
// pixel, to the next. Wide enough for any 32-bit width and bit count.
constexpr uint64_t dibRowStride(uint32_t width, uint32_t bitCount) {
    return (uint64_t{width} * bitCount + 31) / 32 * 4;
}

static_assert(dibRowStride(1, 24) == 4 && dibRowStride(4, 24) == 12 && dibRowStride(5, 24) == 16,
              "24-bit rows round up to 4 bytes");
static_assert(dibRowStride(3, 1) == 4 && dibRowStride(33, 1) == 8, "1-bit rows round up to 4 bytes");
