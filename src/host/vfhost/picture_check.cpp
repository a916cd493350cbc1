#include "host/vfhost/picture_check.h"

#include <cstring>

#include "core/abi/dib_format.h"

namespace {

uint32_t le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}
uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A BMP of 1, 4 or 8 bits a pixel holds its palette between its header and
// its pixels, and the decoder counts the palette's colours from that gap. It
// keeps the palette in a table of 256 that it fills only that far, so a pixel
// that names a colour past the palette would show whatever the table held:
// such a file is refused. The rows are known to be in the file.
std::string pixelOutsidePalette(const uint8_t* data, uint32_t infoSize, uint32_t width, uint32_t height,
                                uint32_t bitCount) {
    const int64_t pixelOffset = static_cast<int32_t>(le32(data + 10));
    // The decoder's count, to the letter: three bytes a colour after a
    // 12-byte header (where it counts four colours fewer than the gap
    // holds), four after the others.
    const int64_t colours = infoSize == 12 ? (pixelOffset - 14 - 24) / 3 : (pixelOffset - 14 - infoSize) >> 2;
    if (colours < 1 || colours > 256)
        return "the decoder finds no palette of 1 to 256 colours before its pixels";
    const uint64_t stride = dibRowStride(width, bitCount);
    const unsigned mask = (1u << bitCount) - 1;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = data + pixelOffset + stride * y;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t bit = uint64_t{x} * bitCount;
            const unsigned colour = row[bit / 8] >> (8 - bitCount - bit % 8) & mask;
            if (colour >= colours)
                return "pixel " + std::to_string(x) + " of row " + std::to_string(y) + " names colour " +
                       std::to_string(colour) + ", past the " + std::to_string(colours) +
                       (colours == 1 ? " colour" : " colours") + " the decoder reads of its palette";
        }
    }
    return std::string();
}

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
    // The decoder takes a compression it reads as negative for none.
    const bool none = static_cast<int32_t>(compression) <= 0;
    const bool uncompressed = none || compression == 3 || compression == 6;
    if (!uncompressed || width <= 0 || bitCount == 0)
        return std::string(); // left to the decoder
    if (height < 0)
        height = -height;
    const uint64_t stride = dibRowStride(static_cast<uint32_t>(width), bitCount);
    const uint64_t needed = pixelOffset + stride * static_cast<uint64_t>(height);
    if (size < needed)
        return "the file holds " + std::to_string(size) + " of the " + std::to_string(needed) + " bytes it needs";
    if (none && (bitCount == 1 || bitCount == 4 || bitCount == 8))
        return pixelOutsidePalette(data, infoSize, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                   bitCount);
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

// The Huffman tables a segment defines, as bits: DC tables 0..3, then AC
// tables 0..3. Ids the decoder refuses are left to it.
unsigned huffmanTablesDefined(const uint8_t* segment, size_t length) {
    unsigned defined = 0;
    for (size_t at = 0; at + 17 <= length;) {
        const unsigned tableClass = segment[at] >> 4, id = segment[at] & 15;
        if (tableClass <= 1 && id <= 3)
            defined |= 1u << (tableClass * 4 + id);
        size_t codes = 0;
        for (int i = 1; i <= 16; ++i)
            codes += segment[at + i];
        at += 17 + codes;
    }
    return defined;
}

// A scan decodes each of its components with the Huffman tables it names. A
// sequential frame's scans decode every coefficient with both tables, whatever
// spectral selection they state (the decoder reads it only in progressive
// frames). A progressive scan uses the DC table where it starts at the DC
// coefficient (and is not a refinement of it), the AC table where it reaches
// past it. The decoder reads a table never defined from memory it never
// filled, so a scan that names one is refused here.
bool scanTablesDefined(const uint8_t* segment, size_t length, unsigned defined, bool progressive) {
    if (length < 1)
        return true;
    const size_t components = segment[0];
    if (length < 1 + 2 * components + 3)
        return true; // left to the decoder, which refuses it
    const uint8_t* spectral = segment + 1 + 2 * components;
    const bool usesDc = !progressive || (spectral[0] == 0 && (spectral[2] >> 4) == 0);
    const bool usesAc = !progressive || spectral[1] > 0;
    for (size_t i = 0; i < components; ++i) {
        const unsigned tables = segment[2 + 2 * i];
        if (usesDc && (tables >> 4) <= 3 && !(defined & 1u << (tables >> 4)))
            return false;
        if (usesAc && (tables & 15) <= 3 && !(defined & 1u << (4 + (tables & 15))))
            return false;
    }
    return true;
}

// The start-of-frame markers: 0xC0 to 0xCF but for the Huffman table (0xC4),
// the reserved 0xC8 and the arithmetic conditioning (0xCC).
bool startsAFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::string missingPartOfJpeg(const uint8_t* data, size_t size, size_t at) {
    unsigned tablesDefined = 0;
    bool progressive = false;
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
        if (marker == 0xC4)
            tablesDefined |= huffmanTablesDefined(data + at + 2, length - 2);
        if (startsAFrame(marker))
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        if (marker == 0xDA && !scanTablesDefined(data + at + 2, length - 2, tablesDefined, progressive))
            return "a scan names a Huffman table the file never defines";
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
