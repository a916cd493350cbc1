// The frei0r plug-in as hosts load it (dlopen of the built huesatkeys.so):
// f0r_update on 1920x1080 RGBA frames, out of place and in place, against
// memcpy of the same frames. Frames come from memory, not from the caches.
// Rounds of the three alternate, so that a change of the machine's load
// touches all alike; each one's best round is kept, then the ratios.
//   frei0r_bench [PLUGIN.so [ROUNDS]]
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "linux/huesatkeys/frei0r_api.h"

namespace {

constexpr unsigned kWidth = 1920, kHeight = 1080;
constexpr size_t kPixels = size_t(kWidth) * kHeight;
constexpr int kBuffers = 16; // 16 frames of 8 MB each way
constexpr int kFramesPerRound = 48;

struct Plugin {
    decltype(&f0r_init) init;
    decltype(&f0r_construct) construct;
    decltype(&f0r_set_param_value) setParam;
    decltype(&f0r_update) update;
    decltype(&f0r_destruct) destruct;
};

template <class F>
F symbol(void* library, const char* name) {
    void* address = dlsym(library, name);
    if (address == nullptr) {
        std::fprintf(stderr, "frei0r_bench: the plug-in has no %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<F>(address);
}

// A synthetic picture: gradients and noise, a little different per frame.
std::vector<std::vector<uint32_t>> makeFrames() {
    std::mt19937 random(1);
    std::vector<std::vector<uint32_t>> frames(kBuffers, std::vector<uint32_t>(kPixels));
    for (int f = 0; f < kBuffers; ++f)
        for (size_t i = 0; i < kPixels; ++i) {
            const uint32_t x = i % kWidth, y = i / kWidth, noise = random() & 15;
            const uint32_t r = (x * 255 / kWidth + noise + f) & 255, g = (y * 255 / kHeight + noise) & 255,
                           b = ((x + y) * 127 / kWidth + 3 * noise) & 255;
            frames[f][i] = 0xFF000000u | b << 16 | g << 8 | r;
        }
    return frames;
}

template <class Step>
double bestRoundMs(double best, Step step) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kFramesPerRound; ++k)
        step(k % kBuffers);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFramesPerRound;
    return std::min(best, ms);
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : HUE_FREI0R_PLUGIN;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (rounds < 1) {
        std::fprintf(stderr, "frei0r_bench: the round count \"%s\" is not a whole number above 0\n", argv[2]);
        return 2;
    }
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "frei0r_bench: %s: cannot be loaded: %s\n", path, dlerror());
        return 1;
    }
    const Plugin plugin = {
        symbol<decltype(&f0r_init)>(library, "f0r_init"), symbol<decltype(&f0r_construct)>(library, "f0r_construct"),
        symbol<decltype(&f0r_set_param_value)>(library, "f0r_set_param_value"),
        symbol<decltype(&f0r_update)>(library, "f0r_update"), symbol<decltype(&f0r_destruct)>(library, "f0r_destruct")};
    plugin.init();
    f0r_instance_t instance = plugin.construct(kWidth, kHeight);
    // Hue +37 degrees, saturation -25 %, as the other benchmarks.
    f0r_param_double hue = (37 + 180) / 360.0, saturation = (-25 + 100) / 200.0;
    plugin.setParam(instance, &hue, 0);
    plugin.setParam(instance, &saturation, 1);

    std::vector<std::vector<uint32_t>> src = makeFrames(), dst(kBuffers, std::vector<uint32_t>(kPixels));
    std::vector<std::vector<uint32_t>> inPlace = src;
    double copyMs = 1e30, updateMs = 1e30, inPlaceMs = 1e30;
    for (int round = 0; round < rounds; ++round) {
        copyMs = bestRoundMs(copyMs, [&](int i) { std::memcpy(dst[i].data(), src[i].data(), kPixels * 4); });
        updateMs = bestRoundMs(updateMs, [&](int i) { plugin.update(instance, 0.0, src[i].data(), dst[i].data()); });
        inPlaceMs =
            bestRoundMs(inPlaceMs, [&](int i) { plugin.update(instance, 0.0, inPlace[i].data(), inPlace[i].data()); });
    }
    plugin.destruct(instance);
    std::printf("%ux%u RGBA, best of %d rounds of %d frames, ms per frame:\n", kWidth, kHeight, rounds,
                kFramesPerRound);
    std::printf("  memcpy                   %7.3f ms\n", copyMs);
    std::printf("  f0r_update               %7.3f ms  %5.2fx the time of memcpy  %6.0f Mpx/s\n", updateMs,
                updateMs / copyMs, kPixels / updateMs / 1000);
    std::printf("  f0r_update in place      %7.3f ms  %5.2fx the time of memcpy  %6.0f Mpx/s\n", inPlaceMs,
                inPlaceMs / copyMs, kPixels / inPlaceMs / 1000);
    return 0;
}
