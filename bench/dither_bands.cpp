// How each way of bringing 10-bit pictures to the filter's 8 bits shows a
// smooth ramp: the longest run of one level along a row (a band's width,
// where the eye sees an edge at each end) and the error left after an 8x8
// average (what the eye sees of it from a distance), with the milliseconds
// a 1080p frame takes. Prints figures only.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
}

#include "linux/huevideo/frames/zimg_convert.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Planes {
    std::vector<uint16_t*> blocks;
    PlaneView view;
    ~Planes() {
        for (uint16_t* b : blocks)
            av_free(b);
    }
};

// A 10-bit limited-range grey ramp from level 256 to 512 across the picture.
void makeRamp(Planes& planes) {
    for (int p = 0; p < 3; ++p) {
        const int w = p == 0 ? kWidth : kWidth / 2, h = p == 0 ? kHeight : kHeight / 2;
        const ptrdiff_t stride = ptrdiff_t(w) * 2;
        uint16_t* block = static_cast<uint16_t*>(av_malloc(size_t(stride) * size_t(h)));
        planes.blocks.push_back(block);
        planes.view.data[p] = reinterpret_cast<uint8_t*>(block);
        planes.view.stride[p] = stride;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                block[size_t(y) * size_t(w) + size_t(x)] = p == 0 ? uint16_t(256 + (x * 256) / kWidth) : uint16_t(512);
    }
}

const char* nameOf(Dither d) {
    return d == Dither::None ? "none" : d == Dither::Ordered ? "ordered" : "error-diffusion";
}

} // namespace

int main() {
    Planes planes;
    makeRamp(planes);
    PlaneFormat format;
    format.format = AV_PIX_FMT_YUV420P10LE;
    format.width = kWidth;
    format.height = kHeight;
    format.matrix = AVCOL_SPC_BT709;
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    std::printf("%-16s %12s %14s %12s\n", "dither", "longest run", "8x8 error rms", "ms/frame");
    for (Dither d : {Dither::None, Dither::Ordered, Dither::ErrorDiffusion}) {
        ZimgConverter converter;
        std::vector<double> times;
        for (int round = 0; round < 15; ++round) {
            const auto start = std::chrono::steady_clock::now();
            converter.toPacked(format, planes.view, AV_PIX_FMT_BGR24, out.data(), kWidth * 3, d);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        // The green channel against the exact value of the ramp.
        std::vector<double> error(size_t(kWidth) * kHeight);
        int longest = 0;
        for (int y = 0; y < kHeight; ++y) {
            int run = 1;
            for (int x = 0; x < kWidth; ++x) {
                const uint16_t luma = reinterpret_cast<const uint16_t*>(planes.view.data[0])[size_t(y) * kWidth + x];
                const double exact = (luma - 64) / 876.0 * 255;
                const uint8_t got = out[(size_t(y) * kWidth + size_t(x)) * 3 + 1];
                error[size_t(y) * kWidth + size_t(x)] = got - exact;
                if (x > 0 && got == out[(size_t(y) * kWidth + size_t(x) - 1) * 3 + 1])
                    longest = std::max(longest, ++run);
                else
                    run = 1;
            }
        }
        double sum = 0;
        int blocks = 0;
        for (int y = 0; y + 8 <= kHeight; y += 8)
            for (int x = 0; x + 8 <= kWidth; x += 8) {
                double mean = 0;
                for (int j = 0; j < 8; ++j)
                    for (int i = 0; i < 8; ++i)
                        mean += error[size_t(y + j) * kWidth + size_t(x + i)];
                mean /= 64;
                sum += mean * mean;
                ++blocks;
            }
        std::printf("%-16s %12d %14.4f %12.2f\n", nameOf(d), longest, std::sqrt(sum / blocks), times[times.size() / 2]);
    }
    return 0;
}
