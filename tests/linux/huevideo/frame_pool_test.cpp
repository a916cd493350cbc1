// Frames of the pool come laid out as FFmpeg's own (every plane, rows
// aligned, room for the picture), and their planes are used again once a
// frame is gone, not made anew; they outlive the pool while a frame holds
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/frames/frame_pool.h"

namespace {

TEST(FramePool, FramesAreLaidOutAsFfmpegs) {
    for (AVPixelFormat format :
         {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_NV12, AV_PIX_FMT_BGR24, AV_PIX_FMT_YUVA420P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        FramePool pool(format, 333, 199);
        FrameHandle frame = pool.take();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->format, format);
        EXPECT_EQ(frame->width, 333);
        EXPECT_EQ(frame->height, 199);
        FrameHandle reference = newFrame();
        reference->format = format;
        reference->width = 333;
        reference->height = 199;
        ASSERT_GE(av_frame_get_buffer(reference.get(), 0), 0);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(frame->data[p] == nullptr, reference->data[p] == nullptr) << "plane " << p;
            if (frame->data[p] == nullptr)
                continue;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->data[p]) % 64, 0u) << "plane " << p;
            EXPECT_EQ(frame->linesize[p] % 64, 0) << "plane " << p;
            EXPECT_GE(frame->linesize[p], av_image_get_linesize(format, 333, p)) << "plane " << p;
        }
        // Every byte of the picture can be written: a copy of FFmpeg's frame fits.
        for (int p = 0; p < 4 && reference->buf[p] != nullptr; ++p)
            std::memset(reference->buf[p]->data, 0x5a, reference->buf[p]->size);
        EXPECT_GE(av_frame_copy(frame.get(), reference.get()), 0);
    }
}

TEST(FramePool, PlanesComeBackToBeUsedAgain) {
    FramePool pool(AV_PIX_FMT_YUV420P, 1920, 1080);
    std::set<const uint8_t*> seen;
    for (int k = 0; k < 20; ++k) {
        FrameHandle a = pool.take(), b = pool.take();
        ASSERT_TRUE(a && b);
        seen.insert(a->data[0]);
        seen.insert(b->data[0]);
    }
    EXPECT_EQ(seen.size(), 2u) << "two frames at a time take two sets of planes";
}

TEST(FramePool, AFrameOutlivesItsPool) {
    FrameHandle kept;
    {
        FramePool pool(AV_PIX_FMT_YUV420P, 64, 48);
        kept = pool.take();
        ASSERT_TRUE(kept);
    }
    std::memset(kept->data[0], 1, size_t(kept->linesize[0]) * 48); // still its own (the sanitizer would tell)
    kept.reset();
}

} // namespace
