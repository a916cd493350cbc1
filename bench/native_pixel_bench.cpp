// Megapixels per second of the scalar model, each vector kernel this
// processor runs, the kernel the module would choose, the whole filter
// procedure and memcpy, on frames that come from memory; then the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_frames.h"
#include "core/filter/filter_proc.h"
#include "core/filter/row_filter_kernels.h"

namespace {

struct FrameSize {
    int32_t width, height;
};
const FrameSize kSizes[] = {{1920, 1080}, {3840, 2160}};

std::string sizeName(const FrameSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Built on first use and kept: a run of 4K frames holds 800 MB.
BenchFrames& framesOf(const FrameSize& size) {
    static std::map<int32_t, std::unique_ptr<BenchFrames>> frames;
    std::unique_ptr<BenchFrames>& entry = frames[size.width];
    if (!entry)
        entry = std::make_unique<BenchFrames>(makeBenchFrames(size.width, size.height));
    return *entry;
}

void setPixelRate(benchmark::State& state, const FrameSize& size) {
    state.counters["Mpx/s"] =
        benchmark::Counter(double(state.iterations()) * size.width * size.height / 1e6, benchmark::Counter::kIsRate);
}

void runRowFilter(benchmark::State& state, RowFilter filter, FrameSize size) {
    BenchFrames& frames = framesOf(size);
    const PixelShift shift = benchShift();
    int32_t index = 0;
    for (auto _ : state) {
        filterBenchFrame(filter, frames, index, shift);
        benchmark::ClobberMemory();
        index = (index + 1) % kBenchBuffers;
    }
    setPixelRate(state, size);
}

// The module's own procedure: row tables, option, the chosen kernel.
void runFilterProc(benchmark::State& state, FrameSize size) {
    BenchFrames& frames = framesOf(size);
    HueOption option = {};
    option.hueShift = 37;
    option.saturationShift = -25;
    FrameJob job = {};
    job.option = &option;
    job.width = size.width;
    job.rowBytes = 3 * size.width;
    job.bytesPerPixel = 3;
    job.height = size.height;
    job.stage = FILTER_STAGE_BEGIN;
    if (hueFilterProc(&job) != 1) {
        state.SkipWithError("the filter procedure did not begin");
        return;
    }
    job.stage = FILTER_STAGE_FRAME;
    int32_t index = 0;
    for (auto _ : state) {
        job.src = frames.src[index].data();
        job.dst = frames.dst[index].data();
        hueFilterProc(&job);
        benchmark::ClobberMemory();
        index = (index + 1) % kBenchBuffers;
    }
    job.stage = FILTER_STAGE_END;
    hueFilterProc(&job);
    setPixelRate(state, size);
}

void runMemcpy(benchmark::State& state, FrameSize size) {
    BenchFrames& frames = framesOf(size);
    int32_t index = 0;
    for (auto _ : state) {
        copyBenchFrame(frames, index);
        benchmark::ClobberMemory();
        index = (index + 1) % kBenchBuffers;
    }
    setPixelRate(state, size);
}

// Prints as usual, and keeps each benchmark's time per frame for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    double time(const std::string& name) const {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> seconds_;
};

std::string benchName(const std::string& what, const FrameSize& size) {
    return what + "/" + sizeName(size) + "/real_time";
}

const char* dispatchedName() {
    for (const RowFilterKernel& kernel : rowFilterKernels())
        if (kernel.filter == selectRowFilter())
            return kernel.name;
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> kernels;
    for (const FrameSize& size : kSizes) {
        for (const RowFilterKernel& kernel : rowFilterKernels()) {
            if (!kernel.supported)
                continue;
            benchmark::RegisterBenchmark((std::string(kernel.name) + "/" + sizeName(size)).c_str(), runRowFilter,
                                         kernel.filter, size)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            if (size.width == kSizes[0].width)
                kernels.push_back(kernel.name);
        }
        benchmark::RegisterBenchmark(("hueFilterProc/" + sizeName(size)).c_str(), runFilterProc, size)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("memcpy/" + sizeName(size)).c_str(), runMemcpy, size)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nThe filter procedure runs the %s kernel. Ratios of time per frame, from this run:\n",
                dispatchedName());
    for (const FrameSize& size : kSizes) {
        const double scalar = reporter.time(benchName("scalar", size));
        const double copy = reporter.time(benchName("memcpy", size));
        kernels.push_back("hueFilterProc");
        for (const std::string& kernel : kernels) {
            const double t = reporter.time(benchName(kernel, size));
            if (t <= 0 || kernel == "scalar")
                continue;
            std::printf("  %-10s %-14s", sizeName(size).c_str(), kernel.c_str());
            if (scalar > 0)
                std::printf("  %6.1fx faster than scalar", scalar / t);
            if (copy > 0)
                std::printf("  %5.2fx the time of memcpy", t / copy);
            std::printf("\n");
        }
        kernels.pop_back();
    }
    benchmark::Shutdown();
    return 0;
}
