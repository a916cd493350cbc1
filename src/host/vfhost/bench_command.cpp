// vfhost bench: how fast a filter module turns frames, called exactly as a
// rendering run calls it, beside memcpy of the same frames. The frames rotate
// through enough buffers that each comes from memory, not from the caches.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "host/vfhost/clip_keys.h"
#include "host/vfhost/command_args.h"
#include "host/vfhost/commands.h"
#include "host/vfhost/console_text.h"
#include "host/vfhost/dib_frame.h"
#include "host/vfhost/filter_module.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/host_key_seq.h"
#include "host/vfhost/render_run.h"

namespace {

// The default count when --frames is absent; unlike the other commands' default length, it does
// not follow the last key.
constexpr uint32_t kDefaultBenchFrames = 200;

struct BenchPlan {
    std::string modulePath;
    int32_t width = 1920, height = 1080;
    ClipKeys clip;
    uint32_t frames = kDefaultBenchFrames; // --frames, else 200 whatever the keys
    uint32_t buffers = 16;
};

BenchPlan readBenchPlan(int argc, char** argv) {
    CommandArgs args(argc, argv);
    BenchPlan plan;
    plan.modulePath = args.take("the filter module");
    while (!args.done()) {
        if (takeClipKeysOption(args, plan.clip))
            continue; // --keys or --frames
        if (args.takeOption("--size")) {
            args.takeSize("--size", plan.width, plan.height);
        } else if (args.takeOption("--buffers")) {
            plan.buffers = args.takeCount("--buffers", 1);
            // Each buffer is held twice, as source and as result: the default 16 at 1920x1080,
            // 6,220,800 bytes a frame, already take about 199 MB.
            if (plan.buffers > 1024)
                args.usageError("--buffers " + std::to_string(plan.buffers) + ": at most 1024");
        } else {
            args.unexpected();
        }
    }
    // takeCount refuses 0 for --frames, so 0 here means the option was absent and the default
    // stands.
    if (plan.clip.frames != 0)
        plan.frames = plan.clip.frames;
    return plan;
}

// A synthetic picture, a little different in every buffer: gradients in all
// three channels with some noise.
void paintFrame(DibFrame& frame, uint32_t seed) {
    // The multiplier is odd, so two different seeds start from two different noise states.
    uint32_t noise = 2463534242u ^ (seed * 2654435761u);
    for (int32_t y = 0; y < frame.height(); ++y) {
        uint8_t* row = frame.rowFromTop(y);
        for (int32_t x = 0; x < frame.width(); ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int32_t jitter = static_cast<int32_t>(noise & 15) - 8;
            // The first two channels rise from 0 to at most 254 across and down the picture. The
            // third wraps at 256 and moves by 23 for each seed, so neighbouring buffers differ in
            // more than noise.
            const int32_t channels[3] = {x * 255 / frame.width(), y * 255 / frame.height(),
                                         static_cast<int32_t>(((x + 2 * y) / 3 + 23 * seed) & 255)};
            for (int32_t c = 0; c < 3; ++c) {
                // The jitter of -8..7 can leave a byte's range at either end: 254 + 7 becomes 255,
                // 0 - 8 becomes 0.
                const int32_t value = channels[c] + jitter;
                row[3 * x + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
}

// Runs the callback for 0..frames-1 and times the whole loop, calls through std::function
// included, on a clock that changes to the system time do not move.
double secondsFor(const std::function<void(uint32_t)>& frame, uint32_t frames) {
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    for (uint32_t k = 0; k < frames; ++k)
        frame(k);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string figureLine(const char* what, double seconds, uint32_t frames, double megapixels) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-10s %9.3f ms/frame %9.1f Mpx/s", what, seconds * 1000 / frames,
                  megapixels * frames / seconds);
    return line;
}

} // namespace

int runBench(int argc, char** argv) {
    const BenchPlan plan = readBenchPlan(argc, argv);
    const LoadedModule& module = loadFilterModule(plan.modulePath);
    const HostKeySeq seq(module, plan.clip.haveKeys ? &plan.clip.keys : nullptr, plan.frames);

    std::vector<DibFrame> sources, results;
    // Both sets of buffers are allocated, and the sources painted, before either timing starts.
    for (uint32_t i = 0; i < plan.buffers; ++i) {
        sources.push_back(newDibFrame(plan.width, plan.height, "--size"));
        paintFrame(sources.back(), i);
        results.push_back(newDibFrame(plan.width, plan.height, "--size"));
    }

    // The options change from frame to frame between the keys, as in a clip.
    RenderRun run(module, seq.get(), plan.width, plan.height);
    // This call is left out of the timing, so work a module does just once, on its first frame,
    // does not count. The timed loop then begins at frame 0 again.
    run.frame(0, spanAtTime(*seq.get(), 0, plan.frames), sources[0], results[0], "the first frame");
    const double filterSeconds = secondsFor(
        [&](uint32_t k) {
            // With 16 buffers, frame 17 reads and writes buffer 1. Finding the span and building
            // the name are part of the measured time.
            run.frame(k, spanAtTime(*seq.get(), k, plan.frames), sources[k % plan.buffers], results[k % plan.buffers],
                      "frame " + std::to_string(k));
        },
        plan.frames);
    run.end();
    const double copySeconds = secondsFor(
        [&](uint32_t k) {
            // The same rotation over the same buffers as the filter's loop; the copy takes whole
            // rows, padding included, and overwrites the filter's results.
            const std::vector<uint8_t>& from = sources[k % plan.buffers].bits;
            std::memcpy(results[k % plan.buffers].bits.data(), from.data(), from.size());
        },
        plan.frames);

    const double megapixels = double(plan.width) * plan.height / 1e6;
    printLine(module.path + ": " + std::to_string(plan.frames) + " frames of " + std::to_string(plan.width) + "x" +
              std::to_string(plan.height) + ", 24-bit, through " + std::to_string(plan.buffers) + " buffers");
    printLine(figureLine("filter", filterSeconds, plan.frames, megapixels));
    printLine(figureLine("memcpy", copySeconds, plan.frames, megapixels));
    char ratio[96];
    std::snprintf(ratio, sizeof ratio, "  the filter takes %.2f times the time of memcpy", filterSeconds / copySeconds);
    printLine(ratio);
    return 0;
}
