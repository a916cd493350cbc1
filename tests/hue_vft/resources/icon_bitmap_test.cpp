/*
 * Checks the module's button strip bitmap as a resource entry, as raw header, palette and pixel
 * bytes, and through the system's own loader. The pixel tests fetch the bytes with iconBitmap,
 * assert their size, and only then let decode unpack them into a Strip, because decode checks no
 * bounds itself. The helpers then compare cells or collect colours by palette index; those indices
 * stand for real colours only because HeaderAndPalette pins the palette separately.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "filter_module.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_resources.h"

namespace {

constexpr int kWidth = 80, kHeight = 15, kCellWidth = 16, kCells = 5;
// At 4 bits a pixel, 80 pixels fill 40 bytes, already a multiple of four, so the rows carry no
// padding and 15 of them make 600 bytes.
constexpr size_t kRowBytes = 40, kPaletteEntries = 16;

// Palette indices the pictures may use.
constexpr uint8_t kBlack = 0, kDarkGray = 7, kLightGray = 8, kYellow = 11, kWhite = 15;

// The standard 16-colour palette as red, green, blue.
const uint8_t kPalette[kPaletteEntries][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// The strip as palette indices, top row first.
struct Strip {
    uint8_t pixel[kHeight][kWidth] = {};
    // Nothing is range-checked: cell 2 with x 3 reads column 35, and an x of 16 or more would run
    // on into the next cell.
    uint8_t at(int cell, int x, int y) const { return pixel[y][cell * kCellWidth + x]; }
};

// A missing bitmap is recorded as a failure but still returned, with null data and size 0, so
// callers must assert the size before they read through the pointer.
ResourceBytes iconBitmap() {
    const ResourceBytes bytes = moduleResource(kBitmapType, IDB_ICON_BUTTONS);
    if (bytes.data == nullptr)
        ADD_FAILURE() << "no bitmap " << IDB_ICON_BUTTONS << " in language 0x0404";
    return bytes;
}

Strip decode(const ResourceBytes& bytes) {
    Strip strip;
    // The pixels follow the 40-byte header and 16 palette entries of four bytes, so they start at
    // offset 104; 104 + 600 is the 704 that callers assert.
    const uint8_t* bits = bytes.data + sizeof(BITMAPINFOHEADER) + 4 * kPaletteEntries;
    for (int row = 0; row < kHeight; ++row) { // bottom-up rows
        const uint8_t* line = bits + row * kRowBytes;
        // Two pixels share a byte, the left one in the high half: 0x8B gives index 8 at an even x
        // and 11 at the next. File row 0 lands in pixel row 14.
        for (int x = 0; x < kWidth; ++x)
            strip.pixel[kHeight - 1 - row][x] = x % 2 == 0 ? line[x / 2] >> 4 : line[x / 2] & 0x0F;
    }
    return strip;
}

std::set<uint8_t> coloursOf(const Strip& strip, int cell) {
    std::set<uint8_t> colours;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            colours.insert(strip.at(cell, x, y));
    return colours;
}

bool sameCell(const Strip& strip, int a, int b) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            if (strip.at(a, x, y) != strip.at(b, x, y))
                return false;
    return true;
}

TEST(IconBitmap, OnlyBitmapAndOnlyInTraditionalChinese) {
    const std::vector<ResourceName> names = moduleResourceNames(kBitmapType);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].isNumber);
    EXPECT_EQ(names[0].number, IDB_ICON_BUTTONS);
    // Comparing whole vectors rejects an additional language as well as a missing or different
    // one.
    EXPECT_EQ(moduleResourceLanguages(kBitmapType, IDB_ICON_BUTTONS), std::vector<WORD>{kResourceLanguage});
}

TEST(IconBitmap, HeaderAndPalette) {
    const ResourceBytes bytes = iconBitmap();
    // This has to be a fatal assertion, since the reads below would run past a shorter resource or
    // through a null pointer.
    ASSERT_EQ(bytes.size, 704u) << "header, 16-entry palette and 600 bytes of bits";
    BITMAPINFOHEADER header;
    // Copied into a local so the fields can be read without assuming that the resource bytes are
    // aligned for the structure.
    std::memcpy(&header, bytes.data, sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, kWidth);
    EXPECT_EQ(header.biHeight, kHeight) << "positive: bottom-up rows";
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 4);
    EXPECT_EQ(header.biCompression, DWORD(BI_RGB));
    EXPECT_EQ(header.biSizeImage, 600u);
    EXPECT_EQ(header.biXPelsPerMeter, 2835);
    EXPECT_EQ(header.biYPelsPerMeter, 2835);
    // Zero means the full palette for the bit depth, here 2^4 = 16 entries, which is why the loop
    // below reads 16.
    EXPECT_EQ(header.biClrUsed, 0u);
    EXPECT_EQ(header.biClrImportant, 0u);

    const uint8_t* palette = bytes.data + sizeof header;
    for (size_t i = 0; i < kPaletteEntries; ++i) {
        const uint8_t* entry = palette + 4 * i; // blue, green, red, 0
        EXPECT_EQ(entry[2], kPalette[i][0]) << "red of entry " << i;
        EXPECT_EQ(entry[1], kPalette[i][1]) << "green of entry " << i;
        EXPECT_EQ(entry[0], kPalette[i][2]) << "blue of entry " << i;
        EXPECT_EQ(entry[3], 0) << "reserved byte of entry " << i;
    }
}

// The system takes the resource for an 80 x 15 bitmap too.
TEST(IconBitmap, LoadsAsABitmap) {
    // LR_CREATEDIBSECTION keeps the resource's own 4-bit format instead of matching the display,
    // and the zero sizes without LR_DEFAULTSIZE ask for the resource's actual dimensions.
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(hueModule().module, MAKEINTRESOURCEW(IDB_ICON_BUTTONS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr) << "error " << GetLastError();
    DIBSECTION section = {};
    // GetObjectW returns the number of bytes it filled in; a bitmap that is not a DIB section
    // would give only the size of a BITMAP.
    ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), int(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, kWidth);
    EXPECT_EQ(section.dsBm.bmHeight, kHeight);
    EXPECT_EQ(section.dsBmih.biBitCount, 4);
    DeleteObject(bitmap);
}

TEST(IconBitmap, CellsOnLightGrayInTheFourInks) {
    const ResourceBytes bytes = iconBitmap();
    ASSERT_EQ(bytes.size, 704u);
    const Strip strip = decode(bytes);
    const std::set<uint8_t> allowed = {kBlack, kDarkGray, kLightGray, kYellow, kWhite};
    for (int cell = 0; cell < kCells; ++cell) {
        SCOPED_TRACE(testing::Message() << "cell " << cell);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kCellWidth; ++x) {
                const uint8_t index = strip.at(cell, x, y);
                EXPECT_TRUE(allowed.count(index)) << "colour " << int(index) << " at " << x << "," << y;
                // The outermost ring of each cell stays background, so pictures in neighbouring
                // cells are at least two light-gray columns apart: x 15 of one and x 0 of the
                // next.
                const bool border = x == 0 || y == 0 || x == kCellWidth - 1 || y == kHeight - 1;
                if (border) {
                    EXPECT_EQ(index, kLightGray) << "border pixel " << x << "," << y;
                }
            }
        // The border already accounts for light gray, so a second colour means that something is
        // drawn inside the cell.
        EXPECT_GT(coloursOf(strip, cell).size(), 1u) << "an empty cell";
    }
}

TEST(IconBitmap, PicturesOfTheCells) {
    const ResourceBytes bytes = iconBitmap();
    ASSERT_EQ(bytes.size, 704u);
    const Strip strip = decode(bytes);

    // The two states of a play button look the same.
    EXPECT_TRUE(sameCell(strip, 0, 1));
    // The open and the closed padlock, the play and the key-frame pictures all differ.
    for (int a : {0, 2, 3, 4})
        for (int b : {0, 2, 3, 4})
            if (a < b) {
                // The a < b test takes each pair once, six in all. Cell 1 is left out because it
                // was just matched with cell 0.
                EXPECT_FALSE(sameCell(strip, a, b)) << "cells " << a << " and " << b;
            }

    // Play: black shaded with dark gray; the black narrows from its left
    // edge to a point on the right.
    EXPECT_EQ(coloursOf(strip, 0), (std::set<uint8_t>{kBlack, kDarkGray, kLightGray}));
    // One more than a column can hold, 16 against 15, so the first black column passes the
    // comparison whatever its height.
    int previous = kHeight + 1, widest = 0;
    bool began = false;
    for (int x = 0; x < kCellWidth; ++x) {
        int black = 0;
        for (int y = 0; y < kHeight; ++y)
            black += strip.at(0, x, y) == kBlack;
        // Only the empty columns before the triangle are skipped. Later ones count as 0, so column
        // counts of 9, 7, 0, 1 would fail at the last, since 1 > 0.
        if (black == 0 && !began)
            continue;
        began = true;
        // The first black column sets the width once; the falling counts required below mean that
        // no later column may exceed it.
        if (widest == 0)
            widest = black;
        EXPECT_LE(black, previous) << "column " << x << " of the triangle";
        previous = black;
    }
    EXPECT_GE(widest, 7) << "the triangle's left edge";

    // Key frame: a white half disc drawn in black over a dark-gray line.
    EXPECT_EQ(coloursOf(strip, 4), (std::set<uint8_t>{kBlack, kDarkGray, kLightGray, kWhite}));
    // Rows are scanned downwards, so lowestWhite ends as the last row with white, while lineRow
    // keeps the first row with dark gray.
    int lowestWhite = -1, lineRow = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            if (strip.at(4, x, y) == kWhite)
                lowestWhite = y;
            if (strip.at(4, x, y) == kDarkGray && lineRow < 0)
                lineRow = y;
        }
    // With the first dark-gray row below the last white row, all the dark gray lies beneath all
    // the white. A lineRow still at -1 fails as well.
    EXPECT_GT(lineRow, lowestWhite) << "the base line lies under the disc";
}

} // namespace
