// The filter procedure driven through whole runs as a host drives it: a begin
// for some height, frames of any width and of any height up to it (bottom-up
// or top-down, 3 or 4 bytes a pixel, in place or not, any stage code but
// begin and end, any option a key may carry, the skip rule, null pixels), then
// the end. Every frame is compared with the scalar model row by row; the row
// tables must keep their layout, and the bytes between rows and every byte
// outside the frames must stay as they were.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/filter/filter_proc.h"
#include "core/filter/row_filter.h"

namespace {

// Source rows carry this byte between their pixels, while an out-of-place destination starts as
// 0x5A throughout, so padding copied from source to destination shows up as a difference.
constexpr uint8_t kPadding = 0xC3;

// `height` keeps its sign, negative meaning top-down, and `rows` is its magnitude. `stride` can be
// zero or negative when the width or pixel size is.
struct FrameShape {
    int32_t width, height, bpp, stride, rows;
};

[[noreturn]] void fail(const char* what, const FrameShape& f, int32_t stage) {
    std::fprintf(stderr, "hueFilterProc: %s (width %d, height %d, %d bytes a pixel, stage %d)\n", what, f.width,
                 f.height, f.bpp, stage);
    std::abort();
}

// Builds the source frame. A stride of zero or less gives an empty vector, and a width or pixel
// size of zero or less leaves only padding.
std::vector<uint8_t> patterned(FuzzedDataProvider& input, const FrameShape& f) {
    const size_t bytes = f.stride > 0 ? size_t(f.stride) * size_t(f.rows) : 0;
    std::vector<uint8_t> seed = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 96));
    std::vector<uint8_t> frame(bytes, kPadding);
    const size_t rowBytes = f.width > 0 && f.bpp > 0 ? size_t(f.width) * size_t(f.bpp) : 0;
    for (int32_t r = 0; r < f.rows; ++r)
        for (size_t i = 0; i < rowBytes; ++i) {
            // Numbers pixel bytes across rows without counting padding. The seed repeats with 7
            // added each round: for seed {10, 20}, byte 5 is 20 + 7 * 2 = 34.
            const size_t n = size_t(r) * rowBytes + i;
            frame[size_t(r) * size_t(f.stride) + i] =
                seed.empty() ? uint8_t(n * 89 + 3) : uint8_t(seed[n % seed.size()] + 7 * (n / seed.size()));
        }
    return frame;
}

// What the destination must hold: each row of the source through the scalar
// model, the bytes between rows as the destination had them.
std::vector<uint8_t> modelFrame(const std::vector<uint8_t>& src, std::vector<uint8_t> dst, const FrameShape& f,
                                const HueOption& option) {
    // No pixels means no change, and returning here keeps a negative stride out of the unsigned
    // offsets below.
    if (f.width <= 0)
        return dst;
    const PixelShift shift = pixelShiftFromOption(option);
    for (int32_t r = 0; r < f.rows; ++r)
        filterRowScalar(src.data() + size_t(r) * f.stride, dst.data() + size_t(r) * f.stride, f.width, f.bpp, shift,
                        ChannelOrder::Bgr);
    return dst;
}

// Entries from `f.rows` up to the spare slot are not checked, since an earlier, taller frame in
// the same block may have filled them.
void checkTables(const RowTables* block, int32_t capacity, const FrameShape& f, const uint8_t* src,
                 const uint8_t* dst) {
    // Two header words, then the tables, in slots of the platform's addresses.
    uint8_t** const firstTable = reinterpret_cast<uint8_t**>(const_cast<RowTables*>(block)) + 2;
    // Each table has capacity + 1 slots. With capacity 3 the source table takes slots 2 to 5 of
    // the block and the destination table slots 6 to 9.
    if (block->srcRows != firstTable || block->dstRows != block->srcRows + capacity + 1)
        fail("the block's header words moved", f, 2);
    if (block->srcRows[capacity] != nullptr || block->dstRows[capacity] != nullptr)
        fail("a spare slot was written", f, 2);
    for (int32_t j = 0; j < f.rows; ++j) {
        // Entry j is the picture's row j from the top.
        const int32_t memoryRow = f.height < 0 ? j : f.rows - 1 - j;
        // Unsigned arithmetic lets a negative stride wrap to the right address and a null base
        // give plain offsets, with no pointer arithmetic outside a buffer.
        const uintptr_t offset = uintptr_t(memoryRow) * uintptr_t(intptr_t(f.stride));
        if (uintptr_t(block->srcRows[j]) != uintptr_t(src) + offset ||
            uintptr_t(block->dstRows[j]) != uintptr_t(dst) + offset)
            fail("a row table entry names the wrong row", f, 2);
    }
}

} // namespace

// One block serves the whole run: begin makes it, up to eight frames refill its tables, and end
// releases it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    HueOption option = {};
    const int32_t beginHeight = input.ConsumeIntegralInRange<int32_t>(-70, 70);
    const int32_t capacity = beginHeight < 0 ? -beginHeight : beginHeight;

    FrameJob begin = {};
    begin.stage = FILTER_STAGE_BEGIN;
    begin.height = beginHeight;
    begin.rowTables = reinterpret_cast<RowTables*>(uintptr_t(0xDEAD0)); // overwritten unseen
    const FrameShape beginShape = {0, beginHeight, 3, 0, capacity};
    if (hueFilterProc(&begin) != 1 || begin.rowTables == nullptr)
        fail("begin failed", beginShape, 1);
    RowTables* const block = begin.rowTables;
    // The bound includes the spare slot, which checkTables later expects to be null still.
    for (int32_t i = 0; i <= capacity; ++i)
        if (block->srcRows[i] != nullptr || block->dstRows[i] != nullptr)
            fail("a new block is not zero-filled", beginShape, 1);

    for (int frames = 0; frames < 8 && input.remaining_bytes() > 0; ++frames) {
        FrameShape f;
        // One draw in eight takes a size from -1 to 8, mostly ones to be refused; the rest are 3
        // or 4.
        f.bpp = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? input.ConsumeIntegralInRange<int32_t>(-1, 8)
                                                             : (input.ConsumeBool() ? 4 : 3);
        f.width = input.ConsumeIntegralInRange<int32_t>(-3, 40);
        f.rows = input.ConsumeIntegralInRange<int32_t>(0, capacity);
        f.height = input.ConsumeBool() ? -f.rows : f.rows;
        // Rounds up to a multiple of 4: width 5 at 3 bytes gives 15, so 16 with one padding byte.
        // Width -3 gives -9, so -8 and no buffer.
        f.stride = (f.bpp * f.width + 3) & ~3;
        if (input.ConsumeBool()) {
            option.hueShift = input.ConsumeIntegralInRange<int32_t>(HUE_MIN, HUE_MAX);
            option.saturationShift = input.ConsumeIntegralInRange<int32_t>(SAT_MIN, SAT_MAX);
        } else { // an extrapolated key
            option.hueShift = input.ConsumeIntegral<int32_t>();
            option.saturationShift = input.ConsumeIntegral<int32_t>();
        }
        int32_t stage = input.ConsumeBool() ? FILTER_STAGE_FRAME : input.ConsumeIntegral<int32_t>();
        // A begin here would replace the job's block and an end would free it while later frames
        // still need it.
        if (stage == FILTER_STAGE_BEGIN || stage == FILTER_STAGE_END)
            stage = FILTER_STAGE_FRAME;
        const bool inPlace = input.ConsumeBool();
        const int nullPixels = input.ConsumeIntegralInRange<int>(0, 15); // 1: src null, 2: dst null
        // The narrow range straddles the two skipping modes, 11 and 12, which count only when the
        // gate is nonzero.
        const int32_t frameMode =
            input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(10, 13) : input.ConsumeIntegral<int32_t>();
        const uint32_t gate = input.ConsumeBool() ? 0 : input.ConsumeIntegral<uint32_t>();

        std::vector<uint8_t> src = patterned(input, f);
        std::vector<uint8_t> dst = inPlace ? std::vector<uint8_t>() : std::vector<uint8_t>(src.size(), 0x5A);
        uint8_t dummy[4] = {}; // a frame without bytes still has an address
        uint8_t* srcBits = src.empty() ? dummy : src.data();
        uint8_t* dstBits = inPlace ? srcBits : (dst.empty() ? dummy : dst.data());
        // The destination address was taken above, so an in-place frame with a null source still
        // has a live destination.
        if (nullPixels == 1)
            srcBits = nullptr;
        if (nullPixels == 2)
            dstBits = nullptr;
        // Taken before the call because an in-place run overwrites its own source, which the model
        // needs afterwards.
        const std::vector<uint8_t> srcBefore = src, dstBefore = inPlace ? src : dst;

        FrameJob job = {};
        job.src = srcBits;
        job.dst = dstBits;
        // Marker addresses that show whether the procedure set the row tables; a refused or
        // skipped frame must leave them.
        job.srcRows = reinterpret_cast<uint8_t**>(uintptr_t(0x51));
        job.dstRows = reinterpret_cast<uint8_t**>(uintptr_t(0x52));
        job.option = &option;
        job.width = f.width;
        job.rowBytes = f.width * f.bpp;
        job.bytesPerPixel = f.bpp;
        job.height = f.height;
        job.frameMode = frameMode;
        job.frameModeGate = gate;
        job.stage = stage;
        job.rowTables = block;
        const int32_t result = hueFilterProc(&job);
        if (job.rowTables != block)
            fail("a frame changed the job's block", f, stage);
        std::vector<uint8_t>& out = inPlace ? src : dst;

        // Refusal comes before skipping: 5 bytes a pixel with mode 11 and a nonzero gate must give
        // 0, not 1.
        const bool refused = f.bpp != 3 && f.bpp != 4;
        const bool skipped = gate != 0 && (frameMode == 11 || frameMode == 12);
        if (refused || skipped) {
            if (result != (refused ? 0 : 1))
                fail(refused ? "an unknown pixel size was not refused" : "a skipped frame did not give 1", f, stage);
            if (out != dstBefore || (!inPlace && src != srcBefore))
                fail("a refused or skipped frame wrote pixels", f, stage);
            if (job.srcRows != reinterpret_cast<uint8_t**>(uintptr_t(0x51)))
                fail("a refused or skipped frame set its row tables", f, stage);
            continue;
        }
        if (job.srcRows != block->srcRows || job.dstRows != block->dstRows)
            fail("the job's row tables are not the block's", f, stage);
        // Runs before the null-pixel case because the tables are filled even then.
        checkTables(block, capacity, f, srcBits, dstBits);
        // Null pixels matter only when there are rows. A frame of no rows gives 1, while one with
        // rows but no width still gives 2.
        if (f.rows >= 1 && (srcBits == nullptr || dstBits == nullptr)) {
            if (result != 2 || out != dstBefore || (!inPlace && src != srcBefore))
                fail("null pixels: not 2, or pixels written", f, stage);
            continue;
        }
        if (result != 1)
            fail("a frame did not give 1", f, stage);
        if (!inPlace && src != srcBefore)
            fail("the source changed", f, stage);
        const std::vector<uint8_t> expected = modelFrame(srcBefore, dstBefore, f, option);
        if (out != expected) {
            size_t at = 0;
            // Stops within bounds, since both vectors have the same size and are known to differ.
            while (out[at] == expected[at])
                ++at;
            std::fprintf(stderr, "first difference at byte %zu of %zu\n", at, out.size());
            fail("the frame differs from the model", f, stage);
        }
    }

    FrameJob end = {};
    end.stage = FILTER_STAGE_END;
    end.rowTables = block;
    if (hueFilterProc(&end) != 1 || end.rowTables != nullptr)
        fail("end did not free the block", beginShape, 3);
    // Reuses the same job, whose block pointer the first end has just set to null.
    if (hueFilterProc(&end) != 0)
        fail("an end without a block did not give 0", beginShape, 3);
    return 0;
}
