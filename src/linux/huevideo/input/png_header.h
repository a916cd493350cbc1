// The size of a PNG file's picture and whether it has an alpha channel, read
// from the chunks before its first image data: enough to start the host
// program on it before the decoder has even been opened.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct PngShape {
    int width = 0;
    int height = 0;
    // What FFmpeg's decoder gives for it has an alpha channel: a picture
    // with one of its own, one with a palette, or one with a transparent
    // colour (tRNS).
    bool alpha = false;
};

// The shape that the file's first `size` bytes describe; false when they
// are not the start of a PNG file with a sound header or do not reach its
// first image data.
bool pngShapeOf(const uint8_t* bytes, size_t size, PngShape& shape);

// The shape of the PNG file at `path`; false for anything else, and for
// anything but a regular file (nothing is read from a pipe or a device).
bool readPngShape(const std::string& path, PngShape& shape);
