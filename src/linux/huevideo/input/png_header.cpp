#include "linux/huevideo/input/png_header.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The chunks before the image data are a few hundred bytes but for an ICC
// profile or text, which may be longer: beyond this the decoder's probe
// finds the shape instead.
constexpr size_t kHeadBytes = 64 * 1024;
// A picture bigger than this is left to the decoder to judge.
constexpr uint32_t kLargestSide = 65535;

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool isType(const uint8_t* p, const char* type) {
    return std::memcmp(p, type, 4) == 0;
}

} // namespace

bool pngShapeOf(const uint8_t* bytes, size_t size, PngShape& shape) {
    // Signature, then IHDR: length 13, width, height, depth, colour type.
    if (size < 8 + 8 + 13 + 4 || std::memcmp(bytes, kSignature, 8) != 0)
        return false;
    const uint8_t* header = bytes + 8;
    if (bigEndian32(header) != 13 || !isType(header + 4, "IHDR"))
        return false;
    const uint32_t width = bigEndian32(header + 8), height = bigEndian32(header + 12);
    const uint8_t colourType = header[17];
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
        return false;
    bool alpha;
    switch (colourType) {
    case 0: // grey
    case 2: // RGB
        alpha = false;
        break;
    case 3: // palette: FFmpeg's pal8 carries alpha in its palette
    case 4: // grey and alpha
    case 6: // RGBA
        alpha = true;
        break;
    default:
        return false;
    }
    // The chunks up to the first IDAT: a tRNS among them gives the picture
    // an alpha channel.
    size_t at = 8 + 8 + 13 + 4;
    for (;;) {
        if (size - at < 8)
            return false; // the image data lies beyond what was read
        const uint32_t length = bigEndian32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (isType(type, "IDAT"))
            break;
        if (isType(type, "tRNS"))
            alpha = true;
        if (isType(type, "IEND") || size - at - 8 < size_t(length) + 4)
            return false;
        at += 8 + size_t(length) + 4;
    }
    shape.width = int(width);
    shape.height = int(height);
    shape.alpha = alpha;
    return true;
}

bool readPngShape(const std::string& path, PngShape& shape) {
    // Opened without waiting, so that a named pipe is neither waited on
    // nor read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat facts;
    std::vector<uint8_t> head;
    if (fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) {
        head.resize(kHeadBytes);
        const ssize_t got = pread(fd, head.data(), head.size(), 0);
        head.resize(got > 0 ? size_t(got) : 0);
    }
    close(fd);
    return pngShapeOf(head.data(), head.size(), shape);
}
