#include "core/filter/processor_features.h"
#include "core/filter/row_filter.h"
#include "core/filter/row_filter_kernels.h"

std::array<RowFilterKernel, ROW_FILTER_KERNEL_COUNT> rowFilterKernels() {
    const ProcessorFeatures cpu = processorFeatures();
    // Each kernel's file is built with exactly these instruction sets; AVX2
    // and AVX-512 count only where the system also saves their registers.
    const bool sse41 = cpu.ssse3 && cpu.sse41;
    return {{
        {"scalar", filterRowScalar, true},
        {"sse4.1", filterRowSse41, sse41},
        {"avx2", filterRowAvx2, cpu.avx2},
        {"avx512", filterRowAvx512, cpu.avx512},
    }};
}

RowFilter selectRowFilter() {
    RowFilter chosen = filterRowScalar;
    for (const RowFilterKernel& kernel : rowFilterKernels())
        if (kernel.supported)
            chosen = kernel.filter;
    return chosen;
}
