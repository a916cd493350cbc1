#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/image_io.h"
#include "host_process.h"

namespace {

// Colours that change from pixel to pixel and from row to row, so that a
// flipped, shifted or channel-swapped picture differs everywhere.
DibFrame patterned(int32_t width, int32_t height) {
    DibFrame frame = newDibFrame(width, height, "pattern");
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = frame.rowFromTop(y);
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(x * 7 + y * 3);
            row[3 * x + 1] = static_cast<uint8_t>(x * 2 + y * 11 + 40);
            row[3 * x + 2] = static_cast<uint8_t>(255 - x * 5 - y);
        }
    }
    return frame;
}

// A smooth picture, which JPEG keeps close.
DibFrame smooth(int32_t width, int32_t height) {
    DibFrame frame = newDibFrame(width, height, "smooth");
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = frame.rowFromTop(y);
        for (int32_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(40 + x * 3);
            row[3 * x + 1] = static_cast<uint8_t>(60 + y * 3);
            row[3 * x + 2] = static_cast<uint8_t>(200 - x - y);
        }
    }
    return frame;
}

// The pixels only, row by row: the padding at the end of each row is not part of the picture.
bool samePixels(const DibFrame& a, const DibFrame& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int32_t y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.rowFromTop(y), b.rowFromTop(y), static_cast<size_t>(a.width()) * 3) != 0)
            return false;
    }
    return true;
}

TEST(ImageIo, LosslessFormatsRoundTrip) {
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Bmp}) {
        for (auto size : {std::pair<int, int>{1, 1}, {5, 3}, {37, 23}, {64, 2}}) {
            const DibFrame picture = patterned(size.first, size.second);
            const DibFrame back = decodePicture(encodePicture(picture, format), "round trip");
            EXPECT_TRUE(samePixels(picture, back)) << int(format) << " " << size.first << "x" << size.second;
        }
    }
}

TEST(ImageIo, JpegRoundTripStaysClose) {
    const DibFrame picture = smooth(48, 40);
    const DibFrame back = decodePicture(encodePicture(picture, PictureFormat::Jpeg), "round trip");
    ASSERT_EQ(back.width(), 48);
    ASSERT_EQ(back.height(), 40);
    int worst = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t i = 0; i < 48 * 3; ++i)
            worst = std::max(worst, std::abs(picture.rowFromTop(y)[i] - back.rowFromTop(y)[i]));
    EXPECT_LE(worst, 12) << "colours or rows are out of place";
}

TEST(ImageIo, OutputFormatFollowsTheExtension) {
    EXPECT_EQ(pictureFormatForPath("a.png"), PictureFormat::Png);
    EXPECT_EQ(pictureFormatForPath("C:\\x.y\\A.PNG"), PictureFormat::Png);
    EXPECT_EQ(pictureFormatForPath("a.bmp"), PictureFormat::Bmp);
    EXPECT_EQ(pictureFormatForPath("a.jpg"), PictureFormat::Jpeg);
    EXPECT_EQ(pictureFormatForPath("a.JPEG"), PictureFormat::Jpeg);
    for (const char* path : {"a.gif", "a", "dir.png\\a", "a.png.txt"})
        EXPECT_THROW(pictureFormatForPath(path), HostFailure) << path;
}

// Every file cut short is refused, naming the file: the decoder would fill
// the missing part of a BMP or a JPEG with made-up pixels.
TEST(ImageIo, TruncatedPicturesAreRefused) {
    const DibFrame picture = patterned(37, 23);
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Bmp, PictureFormat::Jpeg}) {
        const std::vector<uint8_t> whole = encodePicture(picture, format);
        EXPECT_NO_THROW(decodePicture(whole, "whole"));
        for (size_t cut = 0; cut < whole.size(); cut += (cut + 40 < whole.size() ? 7 : 1)) {
            const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            try {
                decodePicture(part, "cut.pic");
                ADD_FAILURE() << "format " << int(format) << " cut at " << cut << " of " << whole.size();
            } catch (const HostFailure& failure) {
                EXPECT_EQ(std::string(failure.what()).rfind("cut.pic: ", 0), 0u) << failure.what();
            }
        }
    }
}

TEST(ImageIo, WhatIsNotAPictureIsRefused) {
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {'h', 'e', 'l', 'l', 'o', '\n'},
        {'B', 'M', 0, 0},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0},
    };
    for (const std::vector<uint8_t>& file : files)
        EXPECT_THROW(decodePicture(file, "bad.png"), HostFailure) << file.size();
}

TEST(ImageIo, LoadsFromAFile) {
    ScratchDir dir;
    const DibFrame picture = patterned(9, 4);
    writeFile(dir.path("p.bmp"), encodePicture(picture, PictureFormat::Bmp));
    EXPECT_TRUE(samePixels(loadPicture(dir.path("p.bmp")), picture));
    try {
        loadPicture(dir.path("missing.png"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const HostFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("missing.png: cannot be read"), std::string::npos);
    }
}

} // namespace
