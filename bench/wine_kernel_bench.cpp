// The kernels as the 32-bit module runs them, under Wine: megapixels per
// second of the scalar model, each vector kernel this processor runs and
// memcpy, on frames that come from memory, side by side in one run.
//   wine_kernel_bench [SECONDS]   (each figure measured for about SECONDS, default 1)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_frames.h"
#include "filter/row_filter_kernels.h"

namespace {

struct Figure {
    std::string name;
    double millisecondsPerFrame;
};

// Whole frames, rotating through the buffers, until `seconds` have passed
// (and at least as many frames as there are buffers).
double millisecondsPerFrame(const std::function<void(int32_t)>& frame, double seconds) {
    typedef std::chrono::steady_clock Clock;
    frame(0); // fault the pages in
    const Clock::time_point start = Clock::now();
    int32_t frames = 0;
    double elapsed = 0;
    do {
        frame(frames % kBenchBuffers);
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds || frames < kBenchBuffers);
    return elapsed * 1000 / frames;
}

void benchSize(int32_t width, int32_t height, double seconds) {
    BenchFrames frames = makeBenchFrames(width, height);
    const PixelShift shift = benchShift();
    std::vector<Figure> figures;
    for (const RowFilterKernel& kernel : rowFilterKernels()) {
        if (!kernel.supported)
            continue;
        const RowFilter filter = kernel.filter;
        figures.push_back({kernel.name, millisecondsPerFrame(
                                            [&](int32_t i) { filterBenchFrame(filter, frames, i, shift); }, seconds)});
    }
    const double copy = millisecondsPerFrame([&](int32_t i) { copyBenchFrame(frames, i); }, seconds);
    const double megapixels = double(width) * height / 1e6;
    std::printf("%dx%d, %d frames in rotation:\n", width, height, kBenchBuffers);
    for (const Figure& f : figures)
        std::printf("  %-8s %8.3f ms/frame %9.1f Mpx/s %7.1fx faster than scalar %6.2fx the time of memcpy\n",
                    f.name.c_str(), f.millisecondsPerFrame, megapixels * 1000 / f.millisecondsPerFrame,
                    figures[0].millisecondsPerFrame / f.millisecondsPerFrame, f.millisecondsPerFrame / copy);
    std::printf("  %-8s %8.3f ms/frame %9.1f Mpx/s\n", "memcpy", copy, megapixels * 1000 / copy);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (!(seconds > 0) || seconds > 600) {
        std::fprintf(stderr, "wine_kernel_bench: the measuring time \"%s\" is not a number of seconds in (0, 600]\n",
                     argv[1]);
        return 2;
    }
    const RowFilter chosen = selectRowFilter();
    for (const RowFilterKernel& kernel : rowFilterKernels())
        if (kernel.filter == chosen)
            std::printf("The module runs the %s kernel on this processor.\n", kernel.name);
    benchSize(1920, 1080, seconds);
    benchSize(3840, 2160, seconds);
    return 0;
}
