#include "core/filter/processor_features.h"

#include <cpuid.h>

#include <cstdint>

namespace {

constexpr unsigned kEcxSsse3 = 1u << 9, kEcxSse41 = 1u << 19, kEcxOsxsave = 1u << 27, kEcxAvx = 1u << 28;
constexpr unsigned kEbxAvx2 = 1u << 5;
constexpr uint64_t kXcr0SseAndAvxState = 0x6;

// The system's enabled register state; only valid when OSXSAVE is set.
uint64_t enabledRegisterState() {
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
}

} // namespace

ProcessorFeatures processorFeatures() {
    ProcessorFeatures features = {};
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return features;
    features.ssse3 = (ecx & kEcxSsse3) != 0;
    features.sse41 = (ecx & kEcxSse41) != 0;
    const bool avxSaved = (ecx & kEcxOsxsave) != 0 && (ecx & kEcxAvx) != 0 &&
                          (enabledRegisterState() & kXcr0SseAndAvxState) == kXcr0SseAndAvxState;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0)
        features.avx2 = avxSaved && (ebx & kEbxAvx2) != 0;
    return features;
}
