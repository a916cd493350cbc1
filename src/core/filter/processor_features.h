// What the processor and the system offer the row kernels, read from CPUID
// and XGETBV directly: a few instructions where the compiler's run-time
// library brings kilobytes of tables to every module that asks.
#pragma once

struct ProcessorFeatures {
    bool ssse3;
    bool sse41;
    bool avx2;   // with the 256-bit registers saved by the system
    bool avx512; // BW, VL and VBMI, with the 512-bit and mask registers saved
};

ProcessorFeatures processorFeatures();
