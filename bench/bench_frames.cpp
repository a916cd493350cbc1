#include "bench_frames.h"

#include <cstring>

BenchFrames makeBenchFrames(int32_t width, int32_t height, int32_t buffers) {
    BenchFrames frames;
    frames.width = width;
    frames.height = height;
    frames.stride = (3 * width + 3) & ~3;
    const size_t bytes = static_cast<size_t>(frames.stride) * height;
    uint32_t noise = 2463534242u;
    for (int32_t k = 0; k < buffers; ++k) {
        std::vector<uint8_t> src(bytes);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = src.data() + static_cast<size_t>(y) * frames.stride;
            for (int32_t x = 0; x < width; ++x) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                const int32_t jitter = static_cast<int32_t>(noise & 15) - 8;
                const int32_t channels[3] = {x * 255 / width, y * 255 / height, ((x + 2 * y) / 3 + 23 * k) & 255};
                for (int32_t c = 0; c < 3; ++c) {
                    const int32_t value = channels[c] + jitter;
                    row[3 * x + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
                }
            }
        }
        frames.src.push_back(std::move(src));
        frames.dst.emplace_back(bytes, 0);
    }
    return frames;
}

void filterBenchFrame(RowFilter filter, BenchFrames& frames, int32_t index, PixelShift shift) {
    const uint8_t* src = frames.src[index].data();
    uint8_t* dst = frames.dst[index].data();
    for (int32_t y = 0; y < frames.height; ++y) {
        const size_t at = static_cast<size_t>(y) * frames.stride;
        filter(src + at, dst + at, frames.width, 3, shift, ChannelOrder::Bgr);
    }
}

void copyBenchFrame(BenchFrames& frames, int32_t index) {
    std::memcpy(frames.dst[index].data(), frames.src[index].data(), frames.src[index].size());
}

PixelShift benchShift() {
    HueOption option = {};
    option.hueShift = 37;
    option.saturationShift = -25;
    return pixelShiftFromOption(option);
}
