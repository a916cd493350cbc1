#include "core/filter/processor_features.h"

#include <cpuid.h>

#include <cstdint>

namespace {

constexpr unsigned kEcxSsse3 = 1u << 9, kEcxSse41 = 1u << 19, kEcxOsxsave = 1u << 27, kEcxAvx = 1u << 28;
// Leaf 7: AVX2, AVX-512 F, BW and VL in EBX, VBMI in ECX.
constexpr unsigned kEbxAvx2 = 1u << 5, kEbxAvx512F = 1u << 16, kEbxAvx512Bw = 1u << 30, kEbxAvx512Vl = 1u << 31;
constexpr unsigned kEcxAvx512Vbmi = 1u << 1;
constexpr unsigned kEbxAvx512 = kEbxAvx512F | kEbxAvx512Bw | kEbxAvx512Vl;
// The state the system saves: SSE and AVX; and the mask registers and both
// parts of the 512-bit registers.
constexpr uint64_t kXcr0SseAndAvxState = 0x6, kXcr0Avx512State = 0xE6;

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
    const uint64_t saved = (ecx & kEcxOsxsave) != 0 ? enabledRegisterState() : 0;
    const bool avxSaved = (ecx & kEcxAvx) != 0 && (saved & kXcr0SseAndAvxState) == kXcr0SseAndAvxState;
    const bool avx512Saved = avxSaved && (saved & kXcr0Avx512State) == kXcr0Avx512State;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features.avx2 = avxSaved && (ebx & kEbxAvx2) != 0;
        features.avx512 = avx512Saved && (ebx & kEbxAvx512) == kEbxAvx512 && (ecx & kEcxAvx512Vbmi) != 0;
    }
    return features;
}
