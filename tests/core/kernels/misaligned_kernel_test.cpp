// The kernels entered as a foreign host enters the module: with the stack
// aligned to 4 bytes only. The AVX2 and AVX-512 kernels keep 32- and 64-byte
// values on the stack, which the compiler must realign for.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/abi/vft32_host.h"
#include "core/filter/filter_proc.h"
#include "core/filter/row_filter.h"
#include "core/filter/row_filter_kernels.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "misaligned_call.h"

namespace {

// The last supported kernel, which the dispatch chooses.
RowFilterKernel widestKernel() {
    // Entry 0 stands in until a supported entry replaces it. Each supported entry overwrites the
    // last, so the order of the table decides the result and no widths are compared.
    RowFilterKernel widest = rowFilterKernels()[0];
    for (const RowFilterKernel& kernel : rowFilterKernels())
        if (kernel.supported)
            widest = kernel;
    return widest;
}

// callMisaligned takes its arguments as 32-bit words, so pointers go in as numbers; the cast
// compiles only where a pointer is 32 bits wide.
uint32_t word(const void* p) {
    return reinterpret_cast<uint32_t>(p);
}

// 141 pixels: two whole AVX-512 blocks, four AVX2 blocks, eight SSE4.1
// blocks, and a tail.
constexpr int32_t kWidth = 141;

// The expected bytes come from an ordinary call of the scalar model, and the same input then goes
// through callMisaligned once per misalignment. The scalar kernel takes its turn too when the
// table marks it supported.
TEST(MisalignedKernels, EachKernelOnAFourByteAlignedStack) {
    const PixelShift shift = {-100, 204};
    for (const RowFilterKernel& kernel : rowFilterKernels()) {
        if (!kernel.supported)
            continue;
        for (auto [bytesPerPixel, order] :
             {std::pair<int32_t, ChannelOrder>{3, ChannelOrder::Bgr}, {4, ChannelOrder::Bgr}, {4, ChannelOrder::Rgb}}) {
            const size_t bytes = size_t(kWidth) * bytesPerPixel;
            std::vector<uint8_t> src(bytes), expected(bytes);
            // 89 is odd, so the bytes (3, 92, 181, 14, ...) repeat only after 256 of them, and
            // neighbouring pixels differ.
            for (size_t i = 0; i < bytes; ++i)
                src[i] = uint8_t(i * 89 + 3);
            filterRowScalar(src.data(), expected.data(), kWidth, bytesPerPixel, shift, order);
            for (uint32_t misalignment : kMisalignments) {
                // Filled afresh for each misalignment, so that bytes left by an earlier call
                // cannot pass for this one's output.
                std::vector<uint8_t> dst(bytes, 0xA5);
                // PixelShift travels by value: two words.
                const uint32_t args[] = {word(src.data()),        word(dst.data()),    uint32_t(kWidth),
                                         uint32_t(bytesPerPixel), uint32_t(shift.hue), uint32_t(shift.saturationStep),
                                         uint32_t(order)};
                // Seven words for six parameters, since the shift takes two; the count must agree
                // with args.
                callMisaligned(reinterpret_cast<const void*>(kernel.filter), misalignment, 7, args);
                EXPECT_EQ(dst, expected) << kernel.name << ", " << 8 * bytesPerPixel << "-bit order " << int32_t(order)
                                         << ", misaligned by " << misalignment;
            }
        }
    }
}

TEST(MisalignedKernels, FilterProcWithTheWidestKernel) {
    const RowFilterKernel widest = widestKernel();
    if (widest.filter == filterRowScalar)
        GTEST_SKIP() << "this processor runs no vector kernel";
    // Without this the calls below could pass while running some other kernel than the widest.
    ASSERT_EQ(selectRowFilter(), widest.filter) << widest.name;
    HueOption option = {};
    option.hueShift = 77;
    option.saturationShift = -31;
    for (uint32_t misalignment : kMisalignments) {
        TestFrame frame(kWidth, 6);
        FrameJob job = {};
        job.src = frame.src.data();
        job.dst = frame.dst.data();
        job.option = &option;
        job.width = kWidth;
        // 423 bytes, which is no multiple of 4: the rows follow one another without padding.
        job.rowBytes = kWidth * 3;
        job.bytesPerPixel = 3;
        job.height = 6;
        job.stage = FILTER_STAGE_BEGIN;
        // The word is the address of job, so changing job.stage is enough to turn the same
        // arguments into the next call: begin, frame, then end.
        const uint32_t args[] = {word(&job)};
        const void* proc = reinterpret_cast<const void*>(hueFilterProc);
        ASSERT_EQ(callMisaligned(proc, misalignment, 1, args), 1u);
        job.stage = FILTER_STAGE_FRAME;
        EXPECT_EQ(callMisaligned(proc, misalignment, 1, args), 1u);
        EXPECT_EQ(frame.dst, modelOutput(frame, option)) << "misaligned by " << misalignment;
        job.stage = FILTER_STAGE_END;
        EXPECT_EQ(callMisaligned(proc, misalignment, 1, args), 1u);
    }
}

// The module as built chooses its own kernel: the widest this processor has.
TEST(MisalignedKernels, ModuleFramesOnAFourByteAlignedStack) {
    KeySeq* seq = newKeySeq({{0, 150, 80}, {10, -150, -80}});
    ASSERT_NE(seq, nullptr);
    const void* vfAction = reinterpret_cast<const void*>(hueModule().vfAction);
    for (uint32_t misalignment : kMisalignments) {
        TestFrame frame(3 * kWidth, 5, 24, misalignment);
        // The begin call fills in begin.instanceData, which the frame and end requests hand back.
        // Those two can therefore be built only after it has returned.
        ActionRequest begin = frameRequest(ACTION_BEGIN, frame, seq, 0, 0, nullptr);
        uint32_t args[] = {0, word(&begin)};
        ASSERT_EQ(callMisaligned(vfAction, misalignment, 2, args), 1u);
        // Span 1 at time 0 holds the first key.
        ActionRequest f = frameRequest(ACTION_FRAME, frame, seq, 0, 1, begin.instanceData);
        args[1] = word(&f);
        EXPECT_EQ(callMisaligned(vfAction, misalignment, 2, args), 1u);
        // Time 0 is exactly the first key's, so its options, 150 and 80, apply without
        // interpolation.
        EXPECT_EQ(frame.dst, modelOutput(frame, *seq->keys[0].option)) << "misaligned by " << misalignment;
        ActionRequest end = frameRequest(ACTION_END, frame, seq, 0, 0, begin.instanceData);
        args[1] = word(&end);
        EXPECT_EQ(callMisaligned(vfAction, misalignment, 2, args), 1u);
    }
    // Released only after the last round, because the requests of every round refer to this one
    // sequence.
    deleteKeySeq(seq);
}

} // namespace
