#include "filter/pixel_loop.h"
#include "filter/row_filter_kernels.h"

std::array<RowFilterKernel, ROW_FILTER_KERNEL_COUNT> rowFilterKernels() {
    // The module may be loaded before the runtime's own start-up code has
    // looked at the processor.
    __builtin_cpu_init();
    const bool sse41 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    // The AVX2 file is built for the whole Haswell set; the processor's
    // support of AVX2 also says that the system saves the 256-bit registers.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                      __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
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
