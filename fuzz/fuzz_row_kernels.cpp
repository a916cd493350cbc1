// Every row kernel against the scalar pixel model: random pixels, shifts,
// widths, alignments, 3- and 4-byte pixels in both channel orders, in place
// and out of place. Each kernel must give the model's bytes exactly, keep
// every pixel's largest byte, carry the fourth byte, and touch nothing outside
// its row; red-first pixels must come out as their blue-first counterparts do.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/abi/option.h"
#include "core/filter/row_filter.h"
#include "core/filter/row_filter_kernels.h"

namespace {

// Every kernel this processor runs, the scalar reference included (it must
// meet the same rules of touching nothing outside its row).
const std::vector<RowFilterKernel>& kernels() {
    static const std::vector<RowFilterKernel> list = [] {
        std::vector<RowFilterKernel> supported;
        for (const RowFilterKernel& kernel : rowFilterKernels())
            if (kernel.supported)
                supported.push_back(kernel);
        return supported;
    }();
    return list;
}

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 32;

[[noreturn]] void fail(const char* kernel, const char* what, int32_t width, int32_t bpp, ChannelOrder order,
                       PixelShift shift, size_t at) {
    std::fprintf(stderr, "kernel %s: %s (width %d, %d bytes a pixel, %s first, shift %d/%d, byte %zu)\n", kernel, what,
                 width, bpp, order == ChannelOrder::Rgb ? "red" : "blue", shift.hue, shift.saturationStep, at);
    std::abort();
}

// A row at `misalignment` bytes into its own heap block, with guard bytes on
// both sides inside the block; the block ends where the guards end, so the
// sanitizer sees any access past them.
struct GuardedRow {
    std::vector<uint8_t> block;
    size_t offset;
    size_t bytes;
    GuardedRow(const uint8_t* pixels, size_t rowBytes, size_t misalignment)
        : block(kGuardBytes + misalignment + rowBytes + kGuardBytes, kGuard), offset(kGuardBytes + misalignment),
          bytes(rowBytes) {
        if (rowBytes != 0)
            std::memcpy(block.data() + offset, pixels, rowBytes);
    }
    uint8_t* row() { return block.data() + offset; }
    bool guardsIntact() const {
        for (size_t i = 0; i < offset; ++i)
            if (block[i] != kGuard)
                return false;
        for (size_t i = offset + bytes; i < block.size(); ++i)
            if (block[i] != kGuard)
                return false;
        return true;
    }
};

int32_t largestByte(const uint8_t* p) {
    return p[0] > p[1] ? (p[0] > p[2] ? p[0] : p[2]) : (p[1] > p[2] ? p[1] : p[2]);
}

// Bytes 0 and 2 of every pixel exchanged.
std::vector<uint8_t> swappedFirstAndThird(std::vector<uint8_t> row, int32_t bpp) {
    for (size_t at = 0; at + 2 < row.size(); at += size_t(bpp))
        std::swap(row[at], row[at + 2]);
    return row;
}

} // namespace

// Says in the log which kernels this processor lets the run check.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::fprintf(stderr, "row kernels checked:");
    for (const RowFilterKernel& kernel : kernels())
        std::fprintf(stderr, " %s", kernel.name);
    std::fprintf(stderr, "\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int32_t bpp = input.ConsumeBool() ? 4 : 3;
    const ChannelOrder order = input.ConsumeBool() ? ChannelOrder::Rgb : ChannelOrder::Bgr;
    const int32_t width = input.ConsumeIntegralInRange<int32_t>(0, 257);
    HueOption option = {};
    // Mostly the dialog's ranges; sometimes any value an extrapolated key may carry.
    if (input.ConsumeBool()) {
        option.hueShift = input.ConsumeIntegralInRange<int32_t>(HUE_MIN, HUE_MAX);
        option.saturationShift = input.ConsumeIntegralInRange<int32_t>(SAT_MIN, SAT_MAX);
    } else {
        option.hueShift = input.ConsumeIntegral<int32_t>();
        option.saturationShift = input.ConsumeIntegral<int32_t>();
    }
    const PixelShift shift = pixelShiftFromOption(option);
    if (shift.hue < HUE_MIN || shift.hue > HUE_MAX || shift.saturationStep < -255 || shift.saturationStep > 255)
        fail("model", "shift out of its range", width, bpp, order, shift, 0);
    const size_t srcMisalignment = input.ConsumeIntegralInRange<size_t>(0, 63);
    const size_t dstMisalignment = input.ConsumeIntegralInRange<size_t>(0, 63);

    const size_t rowBytes = size_t(width) * size_t(bpp);
    std::vector<uint8_t> pixels(rowBytes);
    const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
    for (size_t i = 0; i < rowBytes; ++i)
        pixels[i] = rest.empty() ? uint8_t(i * 131 + 7) : uint8_t(rest[i % rest.size()] + 41 * (i / rest.size()));

    // The model's answer, out of place from an exact copy of the pixels.
    std::vector<uint8_t> modelSrc(pixels), model(rowBytes, kGuard);
    filterRowScalar(modelSrc.data(), model.data(), width, bpp, shift, order);
    if (modelSrc != pixels)
        fail("scalar", "source changed", width, bpp, order, shift, 0);
    for (int32_t k = 0; k < width; ++k) {
        const uint8_t* in = pixels.data() + size_t(k) * bpp;
        const uint8_t* out = model.data() + size_t(k) * bpp;
        if (largestByte(in) != largestByte(out))
            fail("scalar", "largest byte changed", width, bpp, order, shift, size_t(k) * bpp);
        if (bpp == 4 && in[3] != out[3])
            fail("scalar", "fourth byte not carried", width, bpp, order, shift, size_t(k) * bpp + 3);
    }
    if (order == ChannelOrder::Rgb) {
        const std::vector<uint8_t> blueFirst = swappedFirstAndThird(pixels, bpp);
        std::vector<uint8_t> blueFirstModel(rowBytes, kGuard);
        filterRowScalar(blueFirst.data(), blueFirstModel.data(), width, bpp, shift, ChannelOrder::Bgr);
        if (swappedFirstAndThird(blueFirstModel, bpp) != model)
            fail("scalar", "red first differs from blue first", width, bpp, order, shift, 0);
    }

    for (const RowFilterKernel& kernel : kernels()) {
        GuardedRow src(pixels.data(), rowBytes, srcMisalignment);
        const std::vector<uint8_t> stale(rowBytes, 0x5A);
        GuardedRow dst(stale.data(), rowBytes, dstMisalignment);
        kernel.filter(src.row(), dst.row(), width, bpp, shift, order);
        if (!src.guardsIntact() || !dst.guardsIntact())
            fail(kernel.name, "wrote outside the row", width, bpp, order, shift, 0);
        if (rowBytes != 0 && std::memcmp(src.row(), pixels.data(), rowBytes) != 0)
            fail(kernel.name, "changed its source", width, bpp, order, shift, 0);
        for (size_t i = 0; i < rowBytes; ++i)
            if (dst.row()[i] != model[i])
                fail(kernel.name, "differs from the model", width, bpp, order, shift, i);

        GuardedRow inPlace(pixels.data(), rowBytes, srcMisalignment);
        kernel.filter(inPlace.row(), inPlace.row(), width, bpp, shift, order);
        if (!inPlace.guardsIntact())
            fail(kernel.name, "wrote outside the row in place", width, bpp, order, shift, 0);
        for (size_t i = 0; i < rowBytes; ++i)
            if (inPlace.row()[i] != model[i])
                fail(kernel.name, "in place differs from the model", width, bpp, order, shift, i);
    }
    return 0;
}
