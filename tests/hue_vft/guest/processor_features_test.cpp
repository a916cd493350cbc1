// The module's own reading of the processor, which picks the row kernel,
// against the compiler's run-time detection that the module no longer links.
#include <gtest/gtest.h>

#include "core/filter/processor_features.h"

namespace {

TEST(ProcessorFeatures, AgreeWithTheCompilersDetection) {
    __builtin_cpu_init();
    const ProcessorFeatures cpu = processorFeatures();
    EXPECT_EQ(cpu.ssse3, __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(cpu.sse41, __builtin_cpu_supports("sse4.1") != 0);
    EXPECT_EQ(cpu.avx2, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(cpu.avx512, __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                              __builtin_cpu_supports("avx512vbmi"));
}

} // namespace
