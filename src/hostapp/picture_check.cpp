#include "hostapp/picture_check.h"

#include <cstring>

#include "abi/dib_format.h"

namespace {

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// An uncompressed BMP needs its pixel offset plus one padded row per line.
std::string missingPartOfBmp(const uint8_t* data, size_t size) {
    if (size < 26)
        return "the file ends inside its header";
    const uint32_t pixelOffset = le32(data + 10);
    const uint32_t infoSize = le32(data + 14);
    int64_t width, height;
    uint32_t bitCount, compression = 0;
    if (infoSize == 12) {
        width = le16(data + 18);
        height = le16(data + 20);
        bitCount = le16(data + 24);
    } else {
        if (size < 34)
            return "the file ends inside its header";
        width = static_cast<int32_t>(le32(data + 18));
        height = static_cast<int32_t>(le32(data + 22));
        bitCount = le16(data + 28);
        compression = le32(data + 30);
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || width <= 0 || bitCount == 0)
        return std::string(); // left to the decoder
    if (height < 0)
        height = -height;
    const uint64_t stride = dibRowStride(static_cast<uint32_t>(width), bitCount);
    const uint64_t needed = pixelOffset + stride * static_cast<uint64_t>(height);
    if (size < needed)
        return "the file holds " + std::to_string(size) + " of the " + std::to_string(needed) + " bytes it needs";
    return std::string();
}

// A JPEG is whole when its markers lead to the end-of-image marker. Each
// segment gives its own length; after a start-of-scan the coded data runs to
// the next marker (a 0xFF followed by neither 0 nor a restart code).
// A Huffman table segment holds tables of 16 code counts, then as many
// symbols; the decoder writes the codes into tables of 256 before it can
// refuse a larger count, so the check must come first.
bool huffmanTablesFit(const uint8_t* segment, size_t length) {
    size_t at = 0;
    while (at < length) {
        if (at + 17 > length)
            return false;
        size_t codes = 0;
        for (int i = 1; i <= 16; ++i)
            codes += segment[at + i];
        if (codes > 256 || at + 17 + codes > length)
            return false;
        at += 17 + codes;
    }
    return true;
}

std::string missingPartOfJpeg(const uint8_t* data, size_t size, size_t at) {
    while (true) {
        while (at < size && data[at] != 0xFF)
            ++at; // stray bytes between segments: the decoder skips them too
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return "the file ends before its end-of-image marker";
        const uint8_t marker = data[at++];
        if (marker == 0xD9)
            return std::string();
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (at + 2 > size)
            return "the file ends inside a segment";
        const size_t length = data[at] << 8 | data[at + 1];
        if (length < 2 || at + length > size)
            return "the file ends inside a segment";
        if (marker == 0xC4 && !huffmanTablesFit(data + at + 2, length - 2))
            return "a Huffman table is damaged";
        at += length;
        if (marker != 0xDA)
            continue;
        while (true) {
            while (at < size && data[at] != 0xFF)
                ++at;
            if (at + 1 >= size)
                return "the file ends inside its image data";
            const uint8_t next = data[at + 1];
            if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) {
                at += next == 0xFF ? 1 : 2;
                continue;
            }
            break; // a marker: the segment loop reads it
        }
    }
}


// A PNG is a chain of chunks (length, type, data, checksum) that ends with
// IEND; the decoder stops at IEND without reading its checksum.
std::string missingPartOfPng(const uint8_t* data, size_t size) {
    size_t at = 8;
    while (true) {
        if (at + 12 > size)
            return "the file ends before its end chunk";
        const uint64_t length = be32(data + at);
        if (at + 12 + length > size)
            return "the file ends inside a chunk";
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return std::string();
        at += static_cast<size_t>(12 + length);
    }
}

} // namespace

std::string missingPartOfPicture(const uint8_t* data, size_t size) {
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return missingPartOfBmp(data, size);
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0)
        return missingPartOfPng(data, size);
    // The decoder takes any run of 0xFF before the start-of-image marker.
    size_t soi = 0;
    while (soi < size && data[soi] == 0xFF)
        ++soi;
    if (soi > 0 && soi < size && data[soi] == 0xD8)
        return missingPartOfJpeg(data, size, soi + 1);
    return std::string();
}

bool pictureSizeFromHeader(const uint8_t* data, size_t size, int64_t& width, int64_t& height) {
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 24 && std::memcmp(data, pngSignature, 8) == 0 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        width = be32(data + 16);
        height = be32(data + 20);
        return true;
    }
    if (size >= 26 && data[0] == 'B' && data[1] == 'M' && le32(data + 14) >= 40) {
        width = static_cast<int32_t>(le32(data + 18));
        height = static_cast<int32_t>(le32(data + 22));
        if (height < 0)
            height = -height;
        return true;
    }
    return false;
}
