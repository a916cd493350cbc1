#include "filter/pixel_loop.h"
#include "filter/processor_features.h"
#include "filter/row_filter_kernels.h"

std::array<RowFilterKernel, ROW_FILTER_KERNEL_COUNT> rowFilterKernels() {
<<<<<<< HEAD
    const ProcessorFeatures cpu = processorFeatures();
    const bool sse41 = cpu.ssse3 && cpu.sse41;
    // The AVX2 file is built for the whole Haswell set.
    const bool avx2 = cpu.avx2 && cpu.fma && cpu.bmi1 && cpu.bmi2 && cpu.lzcnt;
=======
    // The module may be loaded before the runtime's own start-up code has
    // looked at the processor.
    __builtin_cpu_init();
    const bool sse41 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    // Each kernel's file is built with exactly these instruction sets. The
    // runtime reports AVX2 only where the system also saves the 256-bit
    // registers (XGETBV).
    const bool avx2 = __builtin_cpu_supports("avx2");
>>>>>>> wt/kernel
    return {{
        {"scalar", filterRowScalar, true},
        {"sse4.1", filterRowSse41, sse41},
        {"avx2", filterRowAvx2, avx2},
    }};
}

RowFilter selectRowFilter() {
    RowFilter chosen = filterRowScalar;
    for (const RowFilterKernel& kernel : rowFilterKernels())
        if (kernel.supported)
            chosen = kernel.filter;
    return chosen;
}
