// The host program's picture decoder as it is built (src/picture_codecs), on
// damaged JPEGs that leave whole components without coded data: those decode
// from zeroed memory, the same on every run, never from whatever the
// decoder's memory held before.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#define STBI_NO_STDIO
#include "stb_image.h"

namespace {

void segment(std::vector<uint8_t>& file, uint8_t marker, std::initializer_list<uint8_t> body) {
    file.insert(file.end(),
                {0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8), static_cast<uint8_t>(body.size() + 2)});
    file.insert(file.end(), body);
}

// A 16x16 picture of three components (no subsampling) whose one scan codes
// the first component alone, every block with no coefficient but zero: a
// sequential scan (a DC difference of 0 and an end of block per block) or a
// progressive frame's first DC scan. The other two components are never
// coded.
std::vector<uint8_t> jpegCodingOneComponentOfThree(bool progressive) {
    std::vector<uint8_t> file = {0xFF, 0xD8};
    std::vector<uint8_t> steps(65, 1);
    steps[0] = 0; // 8-bit steps, table 0
    file.insert(file.end(), {0xFF, 0xDB, 0, 67});
    file.insert(file.end(), steps.begin(), steps.end());
    segment(file, progressive ? 0xC2 : 0xC0, {8, 0, 16, 0, 16, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    // One code of one bit in each table: DC difference category 0, and end of block.
    segment(file, 0xC4, {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
    segment(file, 0xC4, {0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
    segment(file, 0xDA, {1, 1, 0x00, 0, static_cast<uint8_t>(progressive ? 0 : 63), 0});
    // Four blocks: two bits each in the sequential scan, one in the DC scan;
    // the rest of the byte is fill (ones).
    file.push_back(progressive ? 0x0F : 0x00);
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

uint8_t clamped(double value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5);
}

// The JFIF colour of one Y, Cb, Cr sample.
std::vector<uint8_t> jfifRgb(double y, double cb, double cr) {
    return {clamped(y + 1.402 * (cr - 128)), clamped(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)),
            clamped(y + 1.772 * (cb - 128))};
}

// The uncoded components: a sequential frame keeps samples, which are then
// zero; a progressive frame keeps coefficients, which are then zero, a
// sample of 128. The coded component is 128 in both.
TEST(PictureCodecs, ComponentsNoScanCodesDecodeFromZeroedMemory) {
    struct Case {
        bool progressive;
        std::vector<uint8_t> rgb;
    };
    const Case cases[] = {{false, jfifRgb(128, 0, 0)}, {true, jfifRgb(128, 128, 128)}};
    for (const Case& c : cases) {
        const char* kind = c.progressive ? "progressive" : "sequential";
        const std::vector<uint8_t> file = jpegCodingOneComponentOfThree(c.progressive);
        int width = 0, height = 0, channels = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 3),
            stbi_image_free);
        ASSERT_TRUE(pixels) << kind << ": " << stbi_failure_reason();
        ASSERT_EQ(width, 16);
        ASSERT_EQ(height, 16);
        int off = 0;
        for (int i = 0; i < width * height * 3; ++i)
            off += pixels.get()[i] != c.rgb[i % 3];
        EXPECT_EQ(off, 0) << kind << ": the first pixel is " << int(pixels.get()[0]) << " " << int(pixels.get()[1])
                          << " " << int(pixels.get()[2]) << ", not " << int(c.rgb[0]) << " " << int(c.rgb[1]) << " "
                          << int(c.rgb[2]);
    }
}

} // namespace
