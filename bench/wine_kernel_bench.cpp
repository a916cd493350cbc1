// The row kernels side by side: milliseconds per frame of the scalar model,
// each vector kernel this processor runs (from memory, and again with the
// frame in cache), memcpy of frames from memory and memcpy of a frame in the
// caches. Built in both trees: as the 32-bit module
// runs them, under Wine (wine_kernel_bench), and natively (native_kernel_bench).
//   wine_kernel_bench [SECONDS [WIDTHxHEIGHT ...]]
// SECONDS (default 1) is the measuring time per frame size; the sizes default
// to 1920x1080 and 3840x2160.
//
// The contenders take turns: every round runs each of them on one frame, in
// a starting order that rotates, and each figure is the median and the best
// over the rounds, so that a drift of the machine's speed reaches all of them
// alike. The ratios are of medians, and of bests.
// Consecutive runs take different frames of the rotation, so that every run
// reads its source from memory, not from what the one before left in cache.
//
// Besides a table for people, one line per figure for scripts:
//   kernel avx2 1920x1080 ms=1.412 best=1.380 build=win32
//   kernel-cache avx2 1920x1080 ms=1.050 best=1.011 build=win32
//   memcpy memory 1920x1080 ms=0.402 best=0.377 build=win32
//   ratio avx2/memcpy-memory 1920x1080 x=3.51 best=3.66 build=win32
//   ratio avx2/avx512 1920x1080 x=1.93 best=1.95 build=win32
// (a ratio a/b is a's time over b's: each vector kernel against memcpy, the
// scalar model against each, and each against the next narrower one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_frames.h"
#include "core/filter/row_filter_kernels.h"

namespace {

#ifdef _WIN32
const char* const kBuild = "win32";
#else
const char* const kBuild = "native";
#endif

typedef std::chrono::steady_clock Clock;

struct Contender {
    std::string kind, name;                  // "kernel avx2", "memcpy memory", ...
    std::function<double(int32_t)> runFrame; // milliseconds for one frame at a rotation index
    std::vector<double> samples;
};

double millisecondsOf(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double best(const std::vector<double>& samples) {
    return *std::min_element(samples.begin(), samples.end());
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Rounds until `seconds` have passed, and at least five.
void runRounds(std::vector<Contender>& contenders, double seconds) {
    const Clock::time_point start = Clock::now();
    int32_t frame = 0;
    for (size_t round = 0;; ++round) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(round + k) % contenders.size()];
            c.samples.push_back(c.runFrame(frame));
            frame = (frame + 1) % kBenchBuffers;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (round + 1 >= 5 && elapsed >= seconds)
            break;
    }
}

void benchSize(int32_t width, int32_t height, double seconds) {
    BenchFrames frames = makeBenchFrames(width, height);
    for (int32_t i = 0; i < kBenchBuffers; ++i) // fault every page in
        copyBenchFrame(frames, i);
    const PixelShift shift = benchShift();
    std::vector<Contender> contenders;
    for (const RowFilterKernel& kernel : rowFilterKernels()) {
        if (!kernel.supported)
            continue;
        const RowFilter filter = kernel.filter;
        contenders.push_back({"kernel",
                              kernel.name,
                              [&frames, filter, shift](int32_t i) {
                                  return millisecondsOf([&] { filterBenchFrame(filter, frames, i, shift); });
                              },
                              {}});
    }
    // The vector kernels again on a frame they have just filtered: what they
    // take with the frame in cache, where only their arithmetic counts.
    const size_t kernelCount = contenders.size();
    for (const RowFilterKernel& kernel : rowFilterKernels()) {
        if (!kernel.supported || kernel.filter == filterRowScalar)
            continue;
        const RowFilter filter = kernel.filter;
        contenders.push_back({"kernel-cache",
                              kernel.name,
                              [&frames, filter, shift](int32_t i) {
                                  filterBenchFrame(filter, frames, i, shift);
                                  return millisecondsOf([&] { filterBenchFrame(filter, frames, i, shift); });
                              },
                              {}});
    }
    contenders.push_back(
        {"memcpy", "memory", [&frames](int32_t i) { return millisecondsOf([&] { copyBenchFrame(frames, i); }); }, {}});
    // The same frame copied twice in a row: the second copy finds both
    // buffers in cache, as far as they fit.
    contenders.push_back({"memcpy",
                          "cache",
                          [&frames](int32_t i) {
                              copyBenchFrame(frames, i);
                              return millisecondsOf([&] { copyBenchFrame(frames, i); });
                          },
                          {}});
    runRounds(contenders, seconds);

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<double> ms, fastest;
    for (const Contender& c : contenders) {
        ms.push_back(median(c.samples));
        fastest.push_back(best(c.samples));
    }
    const size_t copyAt = contenders.size() - 2;
    const double scalar = ms[0], copy = ms[copyAt];
    std::printf("%s, %zu rounds, medians (best):\n", size.c_str(), contenders[0].samples.size());
    for (size_t k = 0; k < contenders.size(); ++k) {
        const Contender& c = contenders[k];
        std::printf("  %-12s %-7s %9.3f (%7.3f) ms/frame %8.1f Mpx/s", c.kind.c_str(), c.name.c_str(), ms[k],
                    fastest[k], double(width) * height / 1e3 / ms[k]);
        if (c.kind == "kernel")
            std::printf(" %7.1fx faster than scalar %6.2fx the time of memcpy from memory", scalar / ms[k],
                        ms[k] / copy);
        if (c.kind == "kernel" && k >= 2)
            std::printf(" %5.2fx faster than %s", ms[k - 1] / ms[k], contenders[k - 1].name.c_str());
        std::printf("\n");
    }
    for (size_t k = 0; k < contenders.size(); ++k)
        std::printf("%s %s %s ms=%.3f best=%.3f build=%s\n", contenders[k].kind.c_str(), contenders[k].name.c_str(),
                    size.c_str(), ms[k], fastest[k], kBuild);
    for (size_t k = 1; k < kernelCount; ++k) {
        const char* name = contenders[k].name.c_str();
        std::printf("ratio %s/memcpy-memory %s x=%.2f best=%.2f build=%s\n", name, size.c_str(), ms[k] / copy,
                    fastest[k] / fastest[copyAt], kBuild);
        std::printf("ratio scalar/%s %s x=%.1f best=%.1f build=%s\n", name, size.c_str(), scalar / ms[k],
                    fastest[0] / fastest[k], kBuild);
        if (k >= 2)
            std::printf("ratio %s/%s %s x=%.2f best=%.2f build=%s\n", contenders[k - 1].name.c_str(), name,
                        size.c_str(), ms[k - 1] / ms[k], fastest[k - 1] / fastest[k], kBuild);
    }
}

bool parseSize(const char* text, int32_t& width, int32_t& height) {
    char extra = 0;
    return std::sscanf(text, "%dx%d%c", &width, &height, &extra) == 2 && width > 0 && height > 0 && width <= 16384 &&
           height <= 16384;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (!(seconds > 0) || seconds > 600) {
        std::fprintf(stderr, "kernel bench: the measuring time \"%s\" is not a number of seconds in (0, 600]\n",
                     argv[1]);
        return 2;
    }
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int i = 2; i < argc; ++i) {
        int32_t width = 0, height = 0;
        if (!parseSize(argv[i], width, height)) {
            std::fprintf(stderr, "kernel bench: the frame size \"%s\" is not WIDTHxHEIGHT, each 1..16384\n", argv[i]);
            return 2;
        }
        sizes.push_back({width, height});
    }
    if (sizes.empty())
        sizes = {{1920, 1080}, {3840, 2160}};
    const RowFilter chosen = selectRowFilter();
    for (const RowFilterKernel& kernel : rowFilterKernels())
        if (kernel.filter == chosen) {
            std::printf("The module runs the %s kernel on this processor.\n", kernel.name);
            std::printf("dispatch %s build=%s\n", kernel.name, kBuild);
        }
    for (const auto& [width, height] : sizes)
        benchSize(width, height, seconds);
    return 0;
}
