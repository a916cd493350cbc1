// The conversions to and from packed pixels give the same bytes on swscale's
// slice threads as on one thread, for the formats and sizes where slices
// could part differently: chroma subsampled across slice edges, odd sizes,
// deep and semi-planar formats, full range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/frames/packed_convert.h"

namespace {

struct Case {
    AVPixelFormat format;
    int width, height;
    AVColorSpace space;
    AVColorRange range;
};

const Case kCases[] = {
    {AV_PIX_FMT_YUV420P, 1920, 1080, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
    {AV_PIX_FMT_YUV420P, 333, 199, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG},
    {AV_PIX_FMT_YUV420P, 640, 361, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG},
    {AV_PIX_FMT_YUV422P10LE, 722, 407, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG},
    {AV_PIX_FMT_NV12, 1280, 721, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
    {AV_PIX_FMT_YUV444P, 97, 45, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG},
    {AV_PIX_FMT_RGB24, 501, 303, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG},
};

// A frame of `c` with its buffers zeroed.
FrameHandle blankFrame(const Case& c) {
    FrameHandle frame = newFrame();
    frame->format = c.format;
    frame->width = c.width;
    frame->height = c.height;
    frame->colorspace = c.space;
    frame->color_range = c.range;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int plane = 0; plane < 4 && frame->buf[plane] != nullptr; ++plane)
        std::memset(frame->buf[plane]->data, 0, frame->buf[plane]->size);
    return frame;
}

// A frame of `c` whose every byte differs from its neighbours', so that a
// row or a chroma sample taken from the wrong place shows.
FrameHandle patternFrame(const Case& c) {
    FrameHandle frame = blankFrame(c);
    if (!frame)
        return nullptr;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(c.format);
    const int deep = d->comp[0].depth > 8;
    uint32_t seed = 12345;
    for (int plane = 0; plane < 4 && frame->data[plane] != nullptr; ++plane) {
        const int rows =
            plane == 0 || (d->flags & AV_PIX_FMT_FLAG_RGB) ? c.height : AV_CEIL_RSHIFT(c.height, d->log2_chroma_h);
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
            for (int x = 0; x < frame->linesize[plane]; ++x) {
                seed = seed * 1103515245u + 12345u;
                row[x] = uint8_t(seed >> 16);
                if (deep && (x & 1))
                    row[x] &= 0x03; // 10 bits, little-endian
            }
        }
    }
    return frame;
}

std::vector<uint8_t> planesOf(const AVFrame& frame) {
    std::vector<uint8_t> bytes(
        size_t(av_image_get_buffer_size(AVPixelFormat(frame.format), frame.width, frame.height, 1)));
    av_image_copy_to_buffer(bytes.data(), int(bytes.size()), frame.data, frame.linesize, AVPixelFormat(frame.format),
                            frame.width, frame.height, 1);
    return bytes;
}

TEST(PackedConvert, SliceThreadsGiveTheBytesOfOneThread) {
    for (const Case& c : kCases) {
        const char* name = av_get_pix_fmt_name(c.format);
        SCOPED_TRACE(std::string(name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        FrameHandle source = patternFrame(c);
        ASSERT_TRUE(source);
        const size_t packedBytes = size_t(c.width) * size_t(c.height) * 3;
        std::vector<uint8_t> alone(packedBytes), sliced(packedBytes);
        PackedConverter one(1), eight(8);
        one.toPacked(*source, AV_PIX_FMT_BGR24, alone.data(), "case");
        eight.toPacked(*source, AV_PIX_FMT_BGR24, sliced.data(), "case");
        EXPECT_TRUE(alone == sliced) << "to bgr24";

        FrameHandle backAlone = blankFrame(c), backSliced = blankFrame(c), blank = blankFrame(c);
        ASSERT_TRUE(backAlone && backSliced && blank);
        one.fromPacked(alone.data(), AV_PIX_FMT_BGR24, *backAlone, "case");
        eight.fromPacked(alone.data(), AV_PIX_FMT_BGR24, *backSliced, "case");
        EXPECT_TRUE(planesOf(*backAlone) == planesOf(*backSliced)) << "from bgr24";
        // The way back really wrote the frame: two left blank would match too.
        EXPECT_FALSE(planesOf(*backSliced) == planesOf(*blank)) << "from bgr24 wrote nothing";
    }
}

} // namespace
