// The row filters built into the module, for the dispatch and for tests and
// benchmarks that run each one.
#pragma once
#include <array>

#include "core/filter/row_filter.h"

// 16 pixels at a time with SSSE3 and SSE4.1.
void filterRowSse41(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                    ChannelOrder order);
// 32 pixels at a time with AVX2.
void filterRowAvx2(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                   ChannelOrder order);
// 64 pixels at a time with AVX-512 BW, VL and VBMI.
void filterRowAvx512(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                     ChannelOrder order);

struct RowFilterKernel {
    const char* name;
    RowFilter filter;
    bool supported; // this processor (and its system) runs it
};

constexpr size_t ROW_FILTER_KERNEL_COUNT = 4;

// The reference first, then the vector kernels from the narrowest to the
// widest; selectRowFilter() takes the last one supported.
std::array<RowFilterKernel, ROW_FILTER_KERNEL_COUNT> rowFilterKernels();
