// Frames for the benchmarks: enough of them that each pass reads its source
// and writes its destination in memory, not in the processor's caches.
#pragma once
#include <cstdint>
#include <vector>

#include "core/filter/row_filter.h"

constexpr int32_t kBenchBuffers = 16;

struct BenchFrames {
    int32_t width = 0, height = 0, stride = 0;
    std::vector<std::vector<uint8_t>> src, dst; // bgr24, rows one stride apart
};

// Frames of a synthetic picture: gradients in all three channels with some
// noise, a little different in each frame.
BenchFrames makeBenchFrames(int32_t width, int32_t height, int32_t buffers = kBenchBuffers);

// Frame `index` through a row filter, row after row as the filter procedure
// runs it.
void filterBenchFrame(RowFilter filter, BenchFrames& frames, int32_t index, PixelShift shift);

// The same frame's bytes copied from source to destination.
void copyBenchFrame(BenchFrames& frames, int32_t index);

// The shift the benchmarks use: hue 37 degrees, saturation -25 %.
PixelShift benchShift();
