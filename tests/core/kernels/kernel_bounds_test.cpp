// The kernels touch a row's pixels and nothing else: rows that end right
// before, or begin right after, an inaccessible page; every tail a block
// leaves; rows in place; padded frames; in both channel orders.
#include <cpuid.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/filter/row_filter.h"
#include "core/filter/row_filter_kernels.h"
#include "guarded_pages.h"

namespace {

std::vector<RowFilterKernel> supportedKernels() {
    std::vector<RowFilterKernel> kernels;
    for (const RowFilterKernel& kernel : rowFilterKernels())
        if (kernel.supported)
            kernels.push_back(kernel);
    return kernels;
}

void fillPattern(uint8_t* bytes, size_t size, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 7;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = uint8_t(x >> 24);
    }
}

// Widths 1..200 leave every tail of the 16-, 32- and 64-pixel blocks after
// none, one and more whole blocks; the last few are a picture's widths.
std::vector<int32_t> rowWidths() {
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 200; ++w)
        widths.push_back(w);
    for (int32_t w : {1919, 1920, 1921, 1950})
        widths.push_back(w);
    return widths;
}

const PixelShift kShift = {-37, 115};

// Pixel sizes and channel orders.
const std::pair<int32_t, ChannelOrder> kFormats[] = {
    {3, ChannelOrder::Bgr}, {3, ChannelOrder::Rgb}, {4, ChannelOrder::Bgr}, {4, ChannelOrder::Rgb}};

std::string orderName(ChannelOrder order) {
    return order == ChannelOrder::Rgb ? "red first" : "blue first";
}

TEST(KernelBounds, RowsAgainstInaccessiblePages) {
    for (const RowFilterKernel& kernel : supportedKernels()) {
        for (auto [bytesPerPixel, order] : kFormats) {
            for (int32_t width : rowWidths()) {
                const size_t bytes = static_cast<size_t>(width) * bytesPerPixel;
                std::vector<uint8_t> in(bytes), expected(bytes);
                fillPattern(in.data(), bytes, static_cast<uint32_t>(width));
                filterRowScalar(in.data(), expected.data(), width, bytesPerPixel, kShift, order);
                const std::string what = std::string(kernel.name) + ", " + std::to_string(8 * bytesPerPixel) + "-bit " +
                                         orderName(order) + ", width " + std::to_string(width);
                for (auto placement : {GuardedBytes::kBeforeTrailingGuard, GuardedBytes::kAfterLeadingGuard}) {
                    GuardedBytes src(bytes, placement), dst(bytes, placement);
                    ASSERT_NE(src.data(), nullptr);
                    ASSERT_NE(dst.data(), nullptr);
                    std::memcpy(src.data(), in.data(), bytes);
                    kernel.filter(src.data(), dst.data(), width, bytesPerPixel, kShift, order);
                    EXPECT_EQ(std::memcmp(dst.data(), expected.data(), bytes), 0) << what << ", separate rows";
                    EXPECT_EQ(std::memcmp(src.data(), in.data(), bytes), 0) << what << ", source changed";
                    kernel.filter(src.data(), src.data(), width, bytesPerPixel, kShift, order);
                    EXPECT_EQ(std::memcmp(src.data(), expected.data(), bytes), 0) << what << ", in place";
                }
            }
        }
    }
}

// Exact-size heap rows: the native build's address sanitizer reports any
// byte read or written past them.
TEST(KernelBounds, ExactSizeRows) {
    for (const RowFilterKernel& kernel : supportedKernels()) {
        for (auto [bytesPerPixel, order] : kFormats) {
            for (int32_t width : rowWidths()) {
                const size_t bytes = static_cast<size_t>(width) * bytesPerPixel;
                std::vector<uint8_t> src(bytes), expected(bytes);
                fillPattern(src.data(), bytes, static_cast<uint32_t>(width) + 1000);
                filterRowScalar(src.data(), expected.data(), width, bytesPerPixel, kShift, order);
                auto* dst = new uint8_t[bytes];
                kernel.filter(src.data(), dst, width, bytesPerPixel, kShift, order);
                EXPECT_EQ(std::memcmp(dst, expected.data(), bytes), 0)
                    << kernel.name << ", " << 8 * bytesPerPixel << "-bit " << orderName(order) << ", width " << width;
                delete[] dst;
            }
        }
    }
}

// A frame's rows one stride apart, the stride padded past the pixels: the
// padding keeps its bytes, in place and into another frame.
TEST(KernelBounds, PaddedFrames) {
    constexpr int32_t kHeight = 5;
    for (const RowFilterKernel& kernel : supportedKernels()) {
        for (auto [bytesPerPixel, order] : kFormats) {
            for (int32_t width : {1, 5, 31, 33, 70, 130}) {
                for (int32_t padding : {1, 3, 64}) {
                    const int32_t rowBytes = width * bytesPerPixel;
                    const int32_t stride = ((rowBytes + 3) & ~3) + padding;
                    std::vector<uint8_t> src(static_cast<size_t>(stride) * kHeight);
                    fillPattern(src.data(), src.size(), static_cast<uint32_t>(width * 7 + padding));
                    std::vector<uint8_t> expected = src, separate(src.size(), 0x5A), inPlace = src;
                    std::vector<uint8_t> expectedSeparate(src.size(), 0x5A);
                    for (int32_t y = 0; y < kHeight; ++y) {
                        const size_t at = static_cast<size_t>(y) * stride;
                        filterRowScalar(&src[at], &expected[at], width, bytesPerPixel, kShift, order);
                        filterRowScalar(&src[at], &expectedSeparate[at], width, bytesPerPixel, kShift, order);
                        kernel.filter(&src[at], &separate[at], width, bytesPerPixel, kShift, order);
                        kernel.filter(&inPlace[at], &inPlace[at], width, bytesPerPixel, kShift, order);
                    }
                    const std::string what = std::string(kernel.name) + ", " + std::to_string(8 * bytesPerPixel) +
                                             "-bit " + orderName(order) + ", width " + std::to_string(width) +
                                             ", padding " + std::to_string(padding);
                    EXPECT_EQ(separate, expectedSeparate) << what << ", separate frames";
                    EXPECT_EQ(inPlace, expected) << what << ", in place";
                }
            }
        }
    }
}

// What the processor and the system report, read here straight from CPUID
// and XGETBV rather than through the runtime the dispatch asks.
struct ProcessorReport {
    bool sse41;  // SSSE3 and SSE4.1
    bool avx2;   // AVX2, and the system saves the SSE and AVX register state
    bool avx512; // AVX-512 F, BW, VL and VBMI, and the system saves the mask
                 // registers and all of the 512-bit ones as well
};

ProcessorReport processorReport() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return {false, false, false};
    const bool ssse3 = (ecx & (1u << 9)) != 0, sse41 = (ecx & (1u << 19)) != 0;
    const bool osxsave = (ecx & (1u << 27)) != 0, avx = (ecx & (1u << 28)) != 0;
    unsigned xcr0 = 0;
    if (osxsave) {
        unsigned xcr0High = 0;
        __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    }
    const bool ymmSaved = (xcr0 & 6u) == 6u;
    // Bits 5, 6 and 7: the mask registers, the upper halves of zmm0..15, zmm16..31.
    const bool zmmSaved = ymmSaved && (xcr0 & 0xE0u) == 0xE0u;
    bool avx2 = false, avx512 = false;
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        avx2 = (ebx & (1u << 5)) != 0;
        const bool f = (ebx & (1u << 16)) != 0, bw = (ebx & (1u << 30)) != 0, vl = (ebx & (1u << 31)) != 0;
        const bool vbmi = (ecx & (1u << 1)) != 0;
        avx512 = f && bw && vl && vbmi;
    }
    return {ssse3 && sse41, avx2 && avx && ymmSaved, avx512 && avx && zmmSaved};
}

TEST(KernelDispatch, FollowsWhatTheProcessorReports) {
    const ProcessorReport report = processorReport();
    const auto kernels = rowFilterKernels();
    const struct {
        const char* name;
        RowFilter filter;
        bool supported;
    } expected[] = {
        {"scalar", filterRowScalar, true},
        {"sse4.1", filterRowSse41, report.sse41},
        {"avx2", filterRowAvx2, report.avx2},
        {"avx512", filterRowAvx512, report.avx512},
    };
    ASSERT_EQ(kernels.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < kernels.size(); ++i) {
        ASSERT_STREQ(kernels[i].name, expected[i].name);
        EXPECT_EQ(kernels[i].filter, expected[i].filter) << expected[i].name;
        EXPECT_EQ(kernels[i].supported, expected[i].supported) << expected[i].name;
    }
    const RowFilter widest = report.avx512  ? filterRowAvx512
                             : report.avx2  ? filterRowAvx2
                             : report.sse41 ? filterRowSse41
                                            : filterRowScalar;
    EXPECT_EQ(selectRowFilter(), widest) << "SSE4.1 " << report.sse41 << ", AVX2 " << report.avx2 << ", AVX-512 "
                                         << report.avx512;
}

} // namespace
