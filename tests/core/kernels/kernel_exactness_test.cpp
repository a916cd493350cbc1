// Every vector kernel this processor runs against the scalar model, over all
// 2^24 colours, for a set of shifts, and over every shift for a sample of
// colours. Red-first pixels must give the model's bytes for their blue-first
// counterparts, the reference's own red-first path included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/filter/row_filter.h"
#include "core/filter/row_filter_kernels.h"

namespace {

std::vector<RowFilterKernel> vectorKernels() {
    std::vector<RowFilterKernel> kernels;
    for (const RowFilterKernel& kernel : rowFilterKernels())
        if (kernel.supported && kernel.filter != filterRowScalar)
            kernels.push_back(kernel);
    return kernels;
}

PixelShift shiftOf(int32_t hueShift, int32_t saturationShift) {
    HueOption option = {};
    option.hueShift = hueShift;
    option.saturationShift = saturationShift;
    return pixelShiftFromOption(option);
}

std::string describe(const RowFilterKernel& kernel, PixelShift shift, int32_t bytesPerPixel, ChannelOrder order) {
    return std::string(kernel.name) + ", hue " + std::to_string(shift.hue) + ", saturation step " +
           std::to_string(shift.saturationStep) + ", " + std::to_string(8 * bytesPerPixel) + "-bit " +
           (order == ChannelOrder::Rgb ? "red first" : "blue first");
}

// Colours as pixels: blue in the low byte of the colour number, red in the
// high one; a 4-byte pixel's fourth byte is some function of the colour.
void fillPixels(uint8_t* row, const std::vector<uint32_t>& colours, size_t first, int32_t count, int32_t bytesPerPixel,
                ChannelOrder order) {
    const int32_t blueAt = order == ChannelOrder::Rgb ? 2 : 0;
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t c = colours.empty() ? static_cast<uint32_t>(first + k) : colours[first + k];
        uint8_t* p = row + static_cast<size_t>(k) * bytesPerPixel;
        p[blueAt] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2 - blueAt] = uint8_t(c >> 16);
        if (bytesPerPixel == 4)
            p[3] = uint8_t(c * 167 + 13);
    }
}

// Bytes 0 and 2 of every pixel exchanged.
void swapFirstAndThird(uint8_t* row, int32_t count, int32_t bytesPerPixel) {
    for (int32_t k = 0; k < count; ++k)
        std::swap(row[k * bytesPerPixel], row[k * bytesPerPixel + 2]);
}

// The first pixel at which two rows differ, or -1.
int32_t firstDifference(const uint8_t* a, const uint8_t* b, int32_t width, int32_t bytesPerPixel) {
    if (std::memcmp(a, b, static_cast<size_t>(width) * bytesPerPixel) == 0)
        return -1;
    for (int32_t k = 0; k < width; ++k)
        if (std::memcmp(a + k * bytesPerPixel, b + k * bytesPerPixel, bytesPerPixel) != 0)
            return k;
    return -1;
}

std::string pixelText(const uint8_t* p, int32_t bytesPerPixel) {
    std::string text = "(";
    for (int32_t i = 0; i < bytesPerPixel; ++i)
        text += std::to_string(p[i]) + (i + 1 < bytesPerPixel ? ", " : ")");
    return text;
}

// Runs every kernel and the model over `colours` (all 2^24 when empty), a
// row at a time, and reports the first colour that differs per kernel. The
// expected bytes always come from the model's blue-first pixels.
void expectKernelsMatchModel(const std::vector<RowFilterKernel>& kernels, PixelShift shift, int32_t bytesPerPixel,
                             ChannelOrder order, const std::vector<uint32_t>& colours = {}) {
    constexpr int32_t kRowPixels = 4096;
    const size_t total = colours.empty() ? size_t(1) << 24 : colours.size();
    std::vector<uint8_t> in(kRowPixels * 4), expected(kRowPixels * 4), actual(kRowPixels * 4);
    std::vector<bool> failed(kernels.size(), false);
    for (size_t first = 0; first < total; first += kRowPixels) {
        const int32_t width = static_cast<int32_t>(total - first < kRowPixels ? total - first : kRowPixels);
        fillPixels(in.data(), colours, first, width, bytesPerPixel, ChannelOrder::Bgr);
        filterRowScalar(in.data(), expected.data(), width, bytesPerPixel, shift, ChannelOrder::Bgr);
        if (order == ChannelOrder::Rgb) {
            swapFirstAndThird(in.data(), width, bytesPerPixel);
            swapFirstAndThird(expected.data(), width, bytesPerPixel);
        }
        for (size_t i = 0; i < kernels.size(); ++i) {
            if (failed[i])
                continue;
            kernels[i].filter(in.data(), actual.data(), width, bytesPerPixel, shift, order);
            const int32_t k = firstDifference(expected.data(), actual.data(), width, bytesPerPixel);
            if (k >= 0) {
                failed[i] = true;
                ADD_FAILURE() << describe(kernels[i], shift, bytesPerPixel, order) << ": pixel "
                              << pixelText(&in[k * bytesPerPixel], bytesPerPixel) << " gives "
                              << pixelText(&actual[k * bytesPerPixel], bytesPerPixel) << ", the model "
                              << pixelText(&expected[k * bytesPerPixel], bytesPerPixel);
            }
        }
    }
}

// Hue and saturation shifts as options give them: the ends of both ranges,
// the smallest steps, sextant edges, and a spread between.
const std::pair<int32_t, int32_t> kOptionShifts[] = {
    {0, 0},     {1, 0},       {-1, 0},     {0, 1},      {0, -1},    {1, 1},    {-1, -1},   {180, 0},   {-180, 0},
    {180, 100}, {-180, -100}, {100, -100}, {-100, 100}, {0, 100},   {0, -100}, {60, 57},   {-60, -57}, {59, -10},
    {-61, 10},  {119, 33},    {-121, -33}, {37, -99},   {-143, 99}, {179, 3},  {-179, -3}, {90, 50},   {-90, -50},
};

class KernelExactness : public ::testing::Test {
protected:
    void SetUp() override {
        kernels = vectorKernels();
        if (kernels.empty())
            GTEST_SKIP() << "this processor runs no vector kernel";
    }
    std::vector<RowFilterKernel> kernels;
};

TEST_F(KernelExactness, EveryColourFor24BitPixels) {
    for (auto [hue, saturation] : kOptionShifts)
        expectKernelsMatchModel(kernels, shiftOf(hue, saturation), 3, ChannelOrder::Bgr);
    // Steps no option in -100..100 gives, which the kernels take all the same.
    for (PixelShift shift : {PixelShift{7, 254}, PixelShift{-7, -254}, PixelShift{45, 128}, PixelShift{-45, -127}})
        expectKernelsMatchModel(kernels, shift, 3, ChannelOrder::Bgr);
}

TEST_F(KernelExactness, EveryColourFor32BitPixels) {
    for (auto [hue, saturation] : {std::pair<int32_t, int32_t>{0, 0}, {1, -1}, {-180, 100}, {100, -57}})
        expectKernelsMatchModel(kernels, shiftOf(hue, saturation), 4, ChannelOrder::Bgr);
}

// The reference's red-first path is checked here too, against its own
// blue-first one.
TEST_F(KernelExactness, EveryColourForRedFirstPixels) {
    std::vector<RowFilterKernel> withReference = kernels;
    withReference.push_back(rowFilterKernels()[0]);
    for (int32_t bytesPerPixel : {4, 3})
        for (auto [hue, saturation] : {std::pair<int32_t, int32_t>{0, 0}, {-1, 1}, {180, -100}, {-100, 57}})
            expectKernelsMatchModel(withReference, shiftOf(hue, saturation), bytesPerPixel, ChannelOrder::Rgb);
}

// hsvFromBgr's quotients depend on the value v, the difference d and the
// hue's byte difference n alone, 0 <= n <= d <= v. Every such triple (red v,
// blue v - d, green between), sixteen times over, so that it fills every
// position of a block's lanes: every lane of the divisions meets every pair
// of operands it can be given, in both pixel sizes.
TEST_F(KernelExactness, EveryQuotientOperandInEveryLane) {
    constexpr int32_t kCopies = 16, kTriplesPerRow = 256, kRowPixels = kCopies * kTriplesPerRow;
    std::vector<uint32_t> triples; // as colours
    for (uint32_t v = 0; v < 256; ++v)
        for (uint32_t d = 0; d <= v; ++d)
            for (uint32_t n = 0; n <= d; ++n)
                triples.push_back((v - d) | (v - d + n) << 8 | v << 16);
    for (int32_t bytesPerPixel : {3, 4}) {
        for (PixelShift shift : {PixelShift{0, 0}, PixelShift{-143, 99}}) {
            std::vector<uint8_t> in(kRowPixels * 4), actual(kRowPixels * 4);
            std::vector<bool> failed(kernels.size(), false);
            for (size_t first = 0; first < triples.size(); first += kTriplesPerRow) {
                const int32_t count = static_cast<int32_t>(std::min<size_t>(kTriplesPerRow, triples.size() - first));
                std::vector<uint32_t> row;
                for (int32_t t = 0; t < count; ++t)
                    row.insert(row.end(), kCopies, triples[first + t]);
                const int32_t width = count * kCopies;
                fillPixels(in.data(), row, 0, width, bytesPerPixel, ChannelOrder::Bgr);
                std::vector<uint8_t> expected(static_cast<size_t>(width) * bytesPerPixel);
                for (int32_t t = 0; t < count; ++t)
                    filterRowScalar(&in[static_cast<size_t>(t) * kCopies * bytesPerPixel],
                                    &expected[static_cast<size_t>(t) * kCopies * bytesPerPixel], 1, bytesPerPixel,
                                    shift, ChannelOrder::Bgr);
                for (int32_t t = 0; t < count; ++t)
                    for (int32_t c = 1; c < kCopies; ++c)
                        std::memcpy(&expected[(static_cast<size_t>(t) * kCopies + c) * bytesPerPixel],
                                    &expected[static_cast<size_t>(t) * kCopies * bytesPerPixel], bytesPerPixel);
                for (size_t i = 0; i < kernels.size(); ++i) {
                    if (failed[i])
                        continue;
                    kernels[i].filter(in.data(), actual.data(), width, bytesPerPixel, shift, ChannelOrder::Bgr);
                    const int32_t k = firstDifference(expected.data(), actual.data(), width, bytesPerPixel);
                    if (k >= 0) {
                        failed[i] = true;
                        ADD_FAILURE() << describe(kernels[i], shift, bytesPerPixel, ChannelOrder::Bgr) << ": pixel "
                                      << k % kCopies << " of the copies of "
                                      << pixelText(&in[k * bytesPerPixel], bytesPerPixel) << " gives "
                                      << pixelText(&actual[k * bytesPerPixel], bytesPerPixel) << ", the model "
                                      << pixelText(&expected[k * bytesPerPixel], bytesPerPixel);
                    }
                }
            }
        }
    }
}

// Colours where sextants meet (two equal bytes, grays) and a scatter of
// others, for every hue shift and every saturation step.
std::vector<uint32_t> sampleColours() {
    std::vector<uint32_t> colours;
    for (uint32_t a = 0; a < 256; a += 3)
        for (uint32_t b = 0; b < 256; ++b) {
            colours.push_back(a | a << 8 | b << 16);
            colours.push_back(a | b << 8 | a << 16);
            colours.push_back(b | a << 8 | a << 16);
        }
    uint32_t x = 12345;
    for (int i = 0; i < 16384; ++i) {
        x = x * 1664525u + 1013904223u;
        colours.push_back(x >> 8);
    }
    return colours;
}

TEST_F(KernelExactness, EveryHueShiftAndSaturationStep) {
    const std::vector<uint32_t> colours = sampleColours();
    for (int32_t hue = -180; hue <= 180; ++hue)
        expectKernelsMatchModel(kernels, PixelShift{hue, hue % 2 == 0 ? 0 : (hue * 37) % 256}, 3, ChannelOrder::Bgr,
                                colours);
    for (int32_t step = -255; step <= 255; ++step)
        expectKernelsMatchModel(kernels, PixelShift{(step * 13) % 181, step}, 3, ChannelOrder::Bgr, colours);
    // Red-first 4-byte pixels, the order RGBA frames come in.
    for (int32_t hue = -180; hue <= 180; hue += 7)
        expectKernelsMatchModel(kernels, PixelShift{hue, (hue * 59) % 256}, 4, ChannelOrder::Rgb, colours);
}

} // namespace
