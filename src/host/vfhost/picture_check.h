// Whether a picture file holds all the bytes its own structure promises. The
// decoder fills a BMP or a JPEG that ends early with made-up pixels instead of
// failing, and reads a PNG no further than its end chunk, so the host walks
// the structure before decoding. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the file is whole and its tables sound (or is of a format this
// does not know); otherwise what is missing or damaged.
std::string missingPartOfPicture(const uint8_t* data, size_t size);

// The width and height a PNG or BMP header states (a bottom-up BMP's height
// made positive); false for other files. For refusing a picture by its size
// before any decoder sees it.
bool pictureSizeFromHeader(const uint8_t* data, size_t size, int64_t& width, int64_t& height);
