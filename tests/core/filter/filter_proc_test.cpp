#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/filter/filter_proc.h"
#include "core/filter/hsv.h"

namespace {

constexpr uint8_t kGuard = 0xA5;

// A frame in a buffer with guard bytes on both sides, and a job over it.
struct Frame {
    int32_t width, height, bytesPerPixel, stride;
    std::vector<uint8_t> src, dst; // guard, pixels, guard
    static constexpr size_t kPad = 64;

    Frame(int32_t w, int32_t h, int32_t bpp = 3) : width(w), height(h), bytesPerPixel(bpp) {
        stride = (bpp * w + 3) & ~3;
        const size_t bytes = size_t(stride > 0 ? stride : 0) * size_t(h < 0 ? -h : h);
        src.assign(bytes + 2 * kPad, kGuard);
        dst.assign(bytes + 2 * kPad, kGuard);
        for (size_t i = 0; i < bytes; ++i)
            src[kPad + i] = uint8_t(i * 37 + 11);
    }
    uint8_t* srcBits() { return src.data() + kPad; }
    uint8_t* dstBits() { return dst.data() + kPad; }
    FrameJob job(HueOption* option, int32_t stage = FILTER_STAGE_FRAME) {
        FrameJob j = {};
        j.src = srcBits();
        j.dst = dstBits();
        j.option = option;
        j.width = width;
        j.rowBytes = width * bytesPerPixel;
        j.bytesPerPixel = bytesPerPixel;
        j.height = height;
        j.stage = stage;
        return j;
    }
    bool guardsIntact(const std::vector<uint8_t>& buffer) const {
        for (size_t i = 0; i < kPad; ++i)
            if (buffer[i] != kGuard || buffer[buffer.size() - 1 - i] != kGuard)
                return false;
        return true;
    }
};

// Begins a run for `frame`, and ends it when the test is done with it.
struct FrameRun {
    FrameJob job;
    explicit FrameRun(Frame& frame, HueOption* option) : job(frame.job(option, FILTER_STAGE_BEGIN)) {
        EXPECT_EQ(hueFilterProc(&job), 1);
        job.stage = FILTER_STAGE_FRAME;
    }
    ~FrameRun() {
        job.stage = FILTER_STAGE_END;
        hueFilterProc(&job);
    }
};

// A whole run of one frame on `job` (its stage is set here): the frame's
// result, or the begin's when that fails.
int32_t filterOneFrame(FrameJob job) {
    job.stage = FILTER_STAGE_BEGIN;
    const int32_t begun = hueFilterProc(&job);
    if (begun != 1)
        return begun;
    job.stage = FILTER_STAGE_FRAME;
    const int32_t result = hueFilterProc(&job);
    job.stage = FILTER_STAGE_END;
    hueFilterProc(&job);
    return result;
}

HueOption shifts(int32_t hue, int32_t sat) {
    HueOption o = {};
    o.hueShift = hue;
    o.saturationShift = sat;
    return o;
}

void expectPixel(const uint8_t* p, std::initializer_list<int> bgr, const char* what) {
    auto it = bgr.begin();
    for (int i = 0; i < 3; ++i, ++it)
        EXPECT_EQ(p[i], *it) << what << " byte " << i;
}

TEST(FilterProc, BeginLaysOutTheBlock) {
    HueOption option = shifts(0, 0);
    for (int32_t height : {0, 1, 7, -7}) {
        Frame frame(3, height);
        FrameJob job = frame.job(&option, FILTER_STAGE_BEGIN);
        job.rowTables = reinterpret_cast<RowTables*>(0x1234); // overwritten unseen
        ASSERT_EQ(hueFilterProc(&job), 1) << height;
        auto* block = reinterpret_cast<uint8_t**>(job.rowTables);
        const int32_t rows = height < 0 ? -height : height;
        EXPECT_EQ(job.rowTables->srcRows, block + 2);
        EXPECT_EQ(job.rowTables->dstRows, block + 2 + rows + 1);
        for (int32_t i = 0; i < 2 * rows + 2; ++i)
            EXPECT_EQ(block[2 + i], nullptr) << "tables stay zero until the first frame";
        job.stage = FILTER_STAGE_END;
        EXPECT_EQ(hueFilterProc(&job), 1);
        EXPECT_EQ(job.rowTables, nullptr);
        EXPECT_EQ(hueFilterProc(&job), 0) << "a second end";
    }
}

TEST(FilterProc, RowTablesListThePictureTopFirst) {
    HueOption option = shifts(0, 0);
    for (int32_t height : {5, -5}) {
        Frame frame(5, height); // stride 16
        FrameRun run(frame, &option);
        ASSERT_EQ(hueFilterProc(&run.job), 1);
        ASSERT_EQ(run.job.srcRows, run.job.rowTables->srcRows);
        ASSERT_EQ(run.job.dstRows, run.job.rowTables->dstRows);
        for (int32_t j = 0; j < 5; ++j) {
            const int32_t memoryRow = height > 0 ? 4 - j : j;
            EXPECT_EQ(run.job.srcRows[j], frame.srcBits() + memoryRow * 16) << height << " row " << j;
            EXPECT_EQ(run.job.dstRows[j], frame.dstBits() + memoryRow * 16) << height << " row " << j;
        }
        EXPECT_EQ(run.job.srcRows[5], nullptr) << "spare slot";
        EXPECT_EQ(run.job.dstRows[5], nullptr) << "spare slot";
    }
}

TEST(FilterProc, StrideGapAndGuardsUntouched) {
    HueOption option = shifts(40, 30);
    for (int32_t bpp : {3, 4}) {
        for (int32_t width : {1, 2, 3, 5, 17}) {
            Frame frame(width, 3, bpp);
            FrameRun run(frame, &option);
            ASSERT_EQ(hueFilterProc(&run.job), 1);
            EXPECT_TRUE(frame.guardsIntact(frame.dst)) << width;
            for (int32_t row = 0; row < 3; ++row)
                for (int32_t b = width * bpp; b < frame.stride; ++b)
                    EXPECT_EQ(frame.dstBits()[row * frame.stride + b], kGuard) << "gap byte, width " << width;
        }
    }
}

TEST(FilterProc, EveryPixelThroughTheModel) {
    HueOption option = shifts(-75, 33);
    Frame frame(9, 4);
    FrameRun run(frame, &option);
    ASSERT_EQ(hueFilterProc(&run.job), 1);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t k = 0; k < 9; ++k) {
            const uint8_t* in = frame.srcBits() + row * frame.stride + 3 * k;
            HsvPixel hsv;
            hsvFromBgr(&hsv, in);
            if (hsv.hue != HUE_UNDEFINED)
                hsv.hue -= 75;
            hsv.saturation = std::min(255, std::max(0, hsv.saturation + 33 * 255 / 100));
            uint8_t expected[3];
            bgrFromHsv(expected, &hsv);
            EXPECT_EQ(0, std::memcmp(expected, frame.dstBits() + row * frame.stride + 3 * k, 3)) << row << "," << k;
        }
}

TEST(FilterProc, ThirtyTwoBitFramesCarryTheFourthByte) {
    HueOption option = shifts(120, 0);
    Frame frame(3, 2, 4);
    uint8_t* p = frame.srcBits();
    const uint8_t red[4] = {0, 0, 255, 0x7E};
    for (int i = 0; i < 3; ++i)
        std::memcpy(p + 4 * i, red, 4), std::memcpy(p + frame.stride + 4 * i, red, 4);
    FrameRun run(frame, &option);
    ASSERT_EQ(hueFilterProc(&run.job), 1);
    for (int i = 0; i < 3; ++i) {
        const uint8_t* q = frame.dstBits() + 4 * i;
        expectPixel(q, {0, 255, 0}, "red turned green");
        EXPECT_EQ(q[3], 0x7E) << "fourth byte carried";
    }
}

TEST(FilterProc, InPlaceEqualsSeparateBuffers) {
    HueOption option = shifts(77, -41);
    Frame frame(13, 6);
    {
        FrameRun run(frame, &option);
        ASSERT_EQ(hueFilterProc(&run.job), 1);
    }
    std::vector<uint8_t> inPlace = frame.src;
    FrameJob job = frame.job(&option, FILTER_STAGE_BEGIN);
    job.src = job.dst = inPlace.data() + Frame::kPad;
    ASSERT_EQ(filterOneFrame(job), 1);
    for (int32_t row = 0; row < 6; ++row)
        EXPECT_EQ(0, std::memcmp(inPlace.data() + Frame::kPad + row * frame.stride,
                                 frame.dstBits() + row * frame.stride, 13 * 3))
            << "row " << row;
}

// The rows go from the top of the picture, the last row in memory first, so
// a bottom-up destination one row past its source in memory reads every
// source row before it writes over it.
TEST(FilterProc, RowsGoTopFirstOverADestinationOneRowOn) {
    HueOption option = shifts(30, 20);
    Frame frame(7, 4); // stride 24
    {
        FrameRun run(frame, &option);
        ASSERT_EQ(hueFilterProc(&run.job), 1); // frame.dst: the rows filtered apart
    }
    const size_t rowsBytes = size_t(frame.stride) * 4;
    std::vector<uint8_t> shared(rowsBytes + frame.stride, kGuard);
    std::memcpy(shared.data(), frame.srcBits(), rowsBytes);
    FrameJob job = frame.job(&option, FILTER_STAGE_BEGIN);
    job.src = shared.data();
    job.dst = shared.data() + frame.stride;
    ASSERT_EQ(filterOneFrame(job), 1);
    for (int32_t row = 0; row < 4; ++row)
        EXPECT_EQ(0, std::memcmp(shared.data() + (row + 1) * frame.stride, frame.dstBits() + row * frame.stride, 7 * 3))
            << "memory row " << row;
}

TEST(FilterProc, SkipRule) {
    HueOption option = shifts(90, 90);
    struct Case {
        uint32_t gate;
        int32_t mode;
        bool skipped;
    };
    for (Case c : {Case{1, 11, true}, Case{1, 12, true}, Case{0, 11, false}, Case{1, 10, false}, Case{1, 13, false},
                   Case{7, 12, true}}) {
        Frame frame(4, 2);
        FrameRun run(frame, &option);
        run.job.frameModeGate = c.gate;
        run.job.frameMode = c.mode;
        run.job.srcRows = run.job.dstRows = nullptr;
        EXPECT_EQ(hueFilterProc(&run.job), 1);
        EXPECT_EQ(run.job.srcRows == nullptr, c.skipped) << c.gate << "/" << c.mode;
        EXPECT_EQ(frame.dst[Frame::kPad] == kGuard, c.skipped) << c.gate << "/" << c.mode;
    }
}

TEST(FilterProc, EveryOtherStageIsAFrame) {
    HueOption option = shifts(0, -100);
    for (int32_t stage : {0, 2, 4, 7, -1}) {
        Frame frame(2, 2);
        FrameRun run(frame, &option);
        run.job.stage = stage;
        EXPECT_EQ(hueFilterProc(&run.job), 1) << stage;
        EXPECT_NE(frame.dst[Frame::kPad], kGuard) << stage;
    }
}

TEST(FilterProc, NothingDoneWithoutABlock) {
    HueOption option = shifts(0, 0);
    Frame frame(2, 2);
    FrameJob job = frame.job(&option, FILTER_STAGE_FRAME);
    EXPECT_EQ(hueFilterProc(&job), 0);
    EXPECT_EQ(job.srcRows, nullptr);
    EXPECT_TRUE(frame.dst[Frame::kPad] == kGuard);
    job.stage = FILTER_STAGE_END;
    EXPECT_EQ(hueFilterProc(&job), 0);
}

TEST(FilterProc, NullPixelsAndEmptyFrames) {
    HueOption option = shifts(0, 0);
    {
        Frame frame(0, 0);
        FrameRun run(frame, &option);
        run.job.src = run.job.dst = nullptr;
        EXPECT_EQ(hueFilterProc(&run.job), 1) << "height 0 touches nothing";
    }
    for (int32_t width : {0, 3}) {
        Frame frame(width, 1);
        FrameRun run(frame, &option);
        run.job.src = nullptr;
        EXPECT_EQ(hueFilterProc(&run.job), 2) << "null source, width " << width;
        run.job.src = frame.srcBits();
        run.job.dst = nullptr;
        EXPECT_EQ(hueFilterProc(&run.job), 2) << "null destination, width " << width;
    }
    {
        Frame frame(-4, 2);
        FrameRun run(frame, &option);
        EXPECT_EQ(hueFilterProc(&run.job), 1) << "negative width: no pixels";
    }
}

TEST(FilterProc, RefusedFrames) {
    HueOption option = shifts(30, 30);
    for (int32_t bpp : {0, 1, 2, 5, 8}) {
        Frame frame(4, 2, 3);
        FrameRun run(frame, &option);
        run.job.bytesPerPixel = bpp;
        EXPECT_EQ(hueFilterProc(&run.job), 0) << "bytes per pixel " << bpp;
        EXPECT_EQ(run.job.srcRows, nullptr) << "no table written";
        EXPECT_TRUE(frame.dst[Frame::kPad] == kGuard);
    }
    Frame small(4, 2), tall(4, 3);
    FrameRun run(small, &option);
    FrameJob job = tall.job(&option, 2);
    job.rowTables = run.job.rowTables;
    EXPECT_EQ(hueFilterProc(&job), 0) << "taller than the block";
    EXPECT_EQ(job.srcRows, nullptr);
    EXPECT_EQ(run.job.rowTables->srcRows[2], nullptr) << "spare slot never written";
    job.height = -3;
    EXPECT_EQ(hueFilterProc(&job), 0) << "taller top-down frame";
    job.height = 2;
    EXPECT_EQ(hueFilterProc(&job), 1) << "a shorter frame fits";
}

// With 4-byte addresses 8 * height + 16 does not fit 32 bits; it must not wrap
// into a small block.
TEST(FilterProc, BlockTooLargeFailsLikeAnyAllocation) {
    if (sizeof(void*) != 4)
        GTEST_SKIP() << "the block size overflows only with 32-bit addresses";
    HueOption option = shifts(0, 0);
    for (int32_t height : {2147483647, -2147483647 - 1}) {
        FrameJob job = {};
        job.option = &option;
        job.height = height;
        job.stage = FILTER_STAGE_BEGIN;
        job.rowTables = reinterpret_cast<RowTables*>(0x10);
        EXPECT_EQ(hueFilterProc(&job), 2) << height;
        EXPECT_EQ(job.rowTables, nullptr);
    }
}

} // namespace
