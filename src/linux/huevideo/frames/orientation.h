// A picture's EXIF orientation (1..8) applied to packed pixels, so that the
// picture written is upright as its camera meant. Pure.
#pragma once
#include <cstdint>
#include <vector>

struct PackedPicture {
    int width = 0, height = 0, bytesPerPixel = 3;
    std::vector<uint8_t> pixels; // top row first, no padding
};

// Orientation 1 (or anything outside 1..8) leaves the picture as it is.
PackedPicture orientPicture(const PackedPicture& picture, int orientation);

// The orientation a display matrix describes (rotation by a multiple of 90
// degrees, perhaps mirrored), 1 for anything else.
int orientationOfDisplayMatrix(const int32_t matrix[9]);
