// Whether a decoded frame's alpha shows anything: only then does a video
// need a codec that keeps alpha. Frames in the formats the decoders give.
#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/input/alpha_use.h"
#include "linux/huevideo/job/av_handles.h"

namespace {

FrameHandle opaqueFrame(AVPixelFormat format) {
    FrameHandle frame = newFrame();
    frame->format = format;
    frame->width = 9;
    frame->height = 5;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::bad_alloc();
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && frame->data[plane] != nullptr; ++plane)
        std::memset(frame->data[plane], 0xff, size_t(frame->linesize[plane]) * size_t(frame->height));
    if (d->flags & AV_PIX_FMT_FLAG_PAL) {
        // Entries 0..15 opaque (the pixels use entry 0), 16 and on clear.
        std::memset(frame->data[0], 0, size_t(frame->linesize[0]) * size_t(frame->height));
        uint32_t* palette = reinterpret_cast<uint32_t*>(frame->data[1]);
        for (int i = 0; i < 256; ++i)
            palette[i] = i < 16 ? 0xff000000u | uint32_t(i) : 0;
    }
    return frame;
}

} // namespace

TEST(UsesAlpha, OnlyWhereAPixelIsLessThanOpaque) {
    for (AVPixelFormat format : {AV_PIX_FMT_BGRA, AV_PIX_FMT_RGBA, AV_PIX_FMT_ARGB, AV_PIX_FMT_YUVA420P,
                                 AV_PIX_FMT_YUVA444P10LE, AV_PIX_FMT_YUVA444P12LE, AV_PIX_FMT_RGBA64BE}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        FrameHandle frame = opaqueFrame(format);
        EXPECT_FALSE(usesAlpha(*frame));
        // The last pixel's alpha one step below opaque.
        const AVComponentDescriptor& a = av_pix_fmt_desc_get(format)->comp[3];
        uint8_t* at = frame->data[a.plane] + 4 * frame->linesize[a.plane] + 8 * a.step + a.offset;
        if (a.depth > 8) {
            const bool bigEndian = av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_BE;
            const unsigned value = (1u << a.depth) - 2;
            at[bigEndian ? 0 : 1] = uint8_t(value >> 8);
            at[bigEndian ? 1 : 0] = uint8_t(value);
        } else {
            at[0] = 0xfe;
        }
        EXPECT_TRUE(usesAlpha(*frame));
    }
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24}) {
        FrameHandle frame = opaqueFrame(format);
        std::memset(frame->data[0], 0, size_t(frame->linesize[0]));
        EXPECT_FALSE(usesAlpha(*frame)) << av_get_pix_fmt_name(format);
    }
}

TEST(UsesAlpha, APalettesClearEntriesCountOnlyWhereUsed) {
    FrameHandle frame = opaqueFrame(AV_PIX_FMT_PAL8);
    EXPECT_FALSE(usesAlpha(*frame));
    frame->data[0][3 * frame->linesize[0] + 2] = 200;
    EXPECT_TRUE(usesAlpha(*frame));
}

// An entry partly see-through (a PNG's tRNS of 128, a GIF never) is alpha
// too: taken as opaque, the clip would lose it without a word.
TEST(UsesAlpha, APalettesPartlyClearEntriesCountAsAlpha) {
    for (const uint32_t alpha : {0x80u, 0x01u, 0xfeu, 0x7fu}) {
        FrameHandle frame = opaqueFrame(AV_PIX_FMT_PAL8);
        uint32_t* palette = reinterpret_cast<uint32_t*>(frame->data[1]);
        palette[7] = alpha << 24 | 0x204060u;
        EXPECT_FALSE(usesAlpha(*frame)) << "alpha " << alpha << ", entry unused";
        frame->data[0][4 * frame->linesize[0] + 8] = 7;
        EXPECT_TRUE(usesAlpha(*frame)) << "alpha " << alpha << ", used by the last pixel";
    }
}
