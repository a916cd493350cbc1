// The filter's work block, its per-run row tables and the filter procedure type.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/abi/option.h"

// The per-run instance block: two header words, then the source and the
// destination row tables of (capacity + 1) slots each, the last slot spare.
struct RowTables {
    uint8_t** srcRows; // always the first table, right after the header
    uint8_t** dstRows; // always the second table
};

struct FrameJob {
    uint8_t* src;      // source pixels, first row in memory
    uint8_t* dst;      // destination pixels, may equal src
    uint8_t** srcRows; // set from the block for every processed frame
    uint8_t** dstRows;
    HueOption* option;     // the options in force for this frame
    int32_t width;         // pixels per row
    int32_t rowBytes;      // width * bytesPerPixel, carried only
    int32_t bytesPerPixel; // 3 or 4; anything else is refused
    int32_t height;        // rows; negative for a top-down frame
    int32_t frameMode;     // with frameModeGate set, FRAME_MODE_PASS_OVER_* skip the frame
    uint32_t frameModeGate;
    int32_t stage;        // 1 begin, 3 end, anything else a frame (hosts pass 2)
    RowTables* rowTables; // null when the job has no block
};

typedef int32_t(HUE_CDECL* FilterProc)(FrameJob* job);

// The frame modes from which, with frameModeGate set, a host asks for a
// frame to be passed over untouched (the skip rule): 11 and 12, and no
// other.
enum : int32_t {
    FRAME_MODE_PASS_OVER_FIRST = 11,
    FRAME_MODE_PASS_OVER_LAST = 12,
};

enum : int32_t {
    FILTER_STAGE_BEGIN = 1,
    FILTER_STAGE_FRAME = 2,
    FILTER_STAGE_END = 3,
};

#if HUE_HOST_LAYOUT
static_assert(sizeof(FrameJob) == 52, "FrameJob size");
static_assert(sizeof(RowTables) == 8, "RowTables header size");
#endif
HUE_ASSERT_LAYOUT(FrameJob, src, 0);
HUE_ASSERT_LAYOUT(FrameJob, dst, 4);
HUE_ASSERT_LAYOUT(FrameJob, srcRows, 8);
HUE_ASSERT_LAYOUT(FrameJob, dstRows, 12);
HUE_ASSERT_LAYOUT(FrameJob, option, 16);
HUE_ASSERT_LAYOUT(FrameJob, width, 20);
HUE_ASSERT_LAYOUT(FrameJob, rowBytes, 24);
HUE_ASSERT_LAYOUT(FrameJob, bytesPerPixel, 28);
HUE_ASSERT_LAYOUT(FrameJob, height, 32);
HUE_ASSERT_LAYOUT(FrameJob, frameMode, 36);
HUE_ASSERT_LAYOUT(FrameJob, frameModeGate, 40);
HUE_ASSERT_LAYOUT(FrameJob, stage, 44);
HUE_ASSERT_LAYOUT(FrameJob, rowTables, 48);
HUE_ASSERT_LAYOUT(RowTables, srcRows, 0);
HUE_ASSERT_LAYOUT(RowTables, dstRows, 4);

// A job over one frame of `width` pixels a row and `height` rows (negative
// for a top-down frame), `bytesPerPixel` bytes a pixel, from `src` into
// `dst`; no options, stage 0 and no row tables yet. The filter only reads
// `src`.
inline FrameJob frameJobOf(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t bytesPerPixel) {
    FrameJob job = {};
    job.src = const_cast<uint8_t*>(src);
    job.dst = dst;
    job.width = width;
    job.bytesPerPixel = bytesPerPixel;
    // Carried only; in unsigned arithmetic, so that no width overflows it.
    job.rowBytes = static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(bytesPerPixel));
    job.height = height;
    return job;
}
