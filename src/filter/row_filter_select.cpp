#include "filter/pixel_loop.h"
#include "filter/processor_features.h"
#include "filter/row_filter_kernels.h"

std::array<RowFilterKernel, ROW_FILTER_KERNEL_COUNT> rowFilterKernels() {
    const ProcessorFeatures cpu = processorFeatures();
    const bool sse41 = cpu.ssse3 && cpu.sse41;
    // The AVX2 file is built for the whole Haswell set.
    const bool avx2 = cpu.avx2 && cpu.fma && cpu.bmi1 && cpu.bmi2 && cpu.lzcnt;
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
