#include "core/filter/filter_proc.h"

#include <cstdlib>

#include "core/filter/row_filter.h"
#include "core/keys/record_memory.h"

namespace {

constexpr int32_t FILTER_NOTHING_DONE = 0;
constexpr int32_t FILTER_DONE = 1;
// The two failures share one result: the host's render actions show the
// string of that number for either, which is the out-of-memory message.
constexpr int32_t FILTER_OUT_OF_MEMORY = 2; // the block could not be had
constexpr int32_t FILTER_NO_PIXELS = 2;     // a frame to be filtered has a null address

// Chosen once, when the module is loaded.
const RowFilter filterRow = selectRowFilter();

// Rows of a frame: a negative height is a top-down frame of as many rows.
int64_t rowCount(int32_t height) {
    return height < 0 ? -static_cast<int64_t>(height) : height;
}

bool isSkippedFrame(const FrameJob& job) {
    return job.frameModeGate != 0 && job.frameMode >= FRAME_MODE_PASS_OVER_FIRST &&
           job.frameMode <= FRAME_MODE_PASS_OVER_LAST;
}

// The header words, the two tables of rows + 1 slots each: 8 * rows + 16
// bytes with the host's 4-byte addresses.
int32_t beginRun(FrameJob& job) {
    const uint64_t rows = static_cast<uint64_t>(rowCount(job.height));
    const uint64_t slots = 2 * rows + 4;
    job.rowTables = nullptr;
    if (slots > SIZE_MAX / sizeof(uint8_t*))
        return FILTER_OUT_OF_MEMORY;
    auto* block = static_cast<uint8_t**>(globalAllocLocked(static_cast<size_t>(slots * sizeof(uint8_t*))));
    if (block == nullptr)
        return FILTER_OUT_OF_MEMORY;
    auto* header = reinterpret_cast<RowTables*>(block);
    header->srcRows = block + 2;
    header->dstRows = block + 2 + rows + 1;
    job.rowTables = header;
    return FILTER_DONE;
}

int32_t endRun(FrameJob& job) {
    if (job.rowTables == nullptr)
        return FILTER_NOTHING_DONE;
    globalFreeLocked(job.rowTables);
    job.rowTables = nullptr;
    return FILTER_DONE;
}

// Row j of the picture, counted from the top: the last row in memory for a
// bottom-up frame, the first for a top-down one.
void fillRowTables(const FrameJob& job, int64_t rows, intptr_t stride) {
    const uintptr_t src = reinterpret_cast<uintptr_t>(job.src);
    const uintptr_t dst = reinterpret_cast<uintptr_t>(job.dst);
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t entry = job.height < 0 ? i : rows - 1 - i;
        const uintptr_t offset = static_cast<uintptr_t>(i) * static_cast<uintptr_t>(stride);
        job.srcRows[entry] = reinterpret_cast<uint8_t*>(src + offset);
        job.dstRows[entry] = reinterpret_cast<uint8_t*>(dst + offset);
    }
}

// Whether the destination shares bytes with the source without being the
// same buffer.
bool overlapsOtherRows(const FrameJob& job, int64_t rows, intptr_t stride) {
    const uintptr_t src = reinterpret_cast<uintptr_t>(job.src);
    const uintptr_t dst = reinterpret_cast<uintptr_t>(job.dst);
    const uintptr_t bytes = static_cast<uintptr_t>(rows) * static_cast<uintptr_t>(stride);
    return src != dst && (src - dst < bytes || dst - src < bytes); // unsigned: no end address to wrap
}

int32_t filterFrame(FrameJob& job) {
    if (job.rowTables == nullptr)
        return FILTER_NOTHING_DONE;
    if (job.bytesPerPixel != 3 && job.bytesPerPixel != 4)
        return FILTER_NOTHING_DONE; // only 24- and 32-bit frames have pixels we can step over
    if (isSkippedFrame(job))
        return FILTER_DONE;

    const int64_t rows = rowCount(job.height);
    const int64_t capacity = job.rowTables->dstRows - job.rowTables->srcRows - 1;
    if (rows > capacity)
        return FILTER_NOTHING_DONE; // taller than the block begun for this run

    job.srcRows = job.rowTables->srcRows;
    job.dstRows = job.rowTables->dstRows;
    const intptr_t stride = (static_cast<intptr_t>(job.bytesPerPixel) * job.width + 3) & ~static_cast<intptr_t>(3);
    fillRowTables(job, rows, stride);

    const PixelShift shift = pixelShiftFromOption(*job.option);
    if (rows >= 1 && (job.src == nullptr || job.dst == nullptr))
        return FILTER_NO_PIXELS;
    if (job.width <= 0)
        return FILTER_DONE;

    // The picture's rows from the top, as the tables list them (in a
    // bottom-up frame the last row in memory first): a destination that
    // overlaps its source a few rows on is written in that order. Where the
    // order cannot show (one buffer, or two apart) the rows go in memory
    // order, which the processor fetches ahead far better; for a top-down
    // frame the two orders are one.
    const bool fromTheTop = job.height < 0 || overlapsOtherRows(job, rows, stride);
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t j = fromTheTop ? i : rows - 1 - i;
        filterRow(job.srcRows[j], job.dstRows[j], job.width, job.bytesPerPixel, shift, ChannelOrder::Bgr);
    }
    return FILTER_DONE;
}

} // namespace

extern "C" HUE_ENTRY int32_t HUE_CDECL hueFilterProc(FrameJob* job) {
    switch (job->stage) {
    case FILTER_STAGE_BEGIN:
        return beginRun(*job);
    case FILTER_STAGE_END:
        return endRun(*job);
    default:
        return filterFrame(*job);
    }
}
