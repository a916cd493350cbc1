// The stb picture readers and writers, built once with the host program's
// configuration: PNG, BMP and JPEG, each side up to 32768, memory only. Every
// file that includes stb_image.h or stb_image_write.h gets their declarations;
// the code lives here alone.
//
// Every block stb takes is zeroed, the growth of a block it enlarges too.
// Its JPEG reader fills a component's samples or coefficients only where a
// scan covers them, and a damaged file may leave parts uncovered; they then
// decode from zeros instead of showing whatever the heap held.
//
// This file is compiled with -fwrapv. stb's JPEG reader multiplies a damaged
// scan's coefficients by their quantization steps in int and keeps the low 16
// bits (its DC sum grows without bound, and a step may be 16 bits wide), so
// such a product can leave int's range; wrapping makes that defined, and the
// kept bits are the same.
#include <cstdlib>
#include <cstring>

namespace {

void* zeroedRealloc(void* block, size_t oldSize, size_t newSize) {
    void* grown = std::realloc(block, newSize);
    if (grown && newSize > oldSize)
        std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    return grown;
}

} // namespace

#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC_SIZED(block, oldSize, newSize) zeroedRealloc(block, oldSize, newSize)
#define STBI_FREE(block) std::free(block)
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 32768
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
