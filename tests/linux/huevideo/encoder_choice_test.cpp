// The video encoder each kind of output gets, against libavformat's and
// libavcodec's own muxers and encoders: alpha kept where the container can
// hold it, GIF on palettes of its own, the colour matrix RGB-coded input is
// tagged with, the field order, and --crf 0 lossless at 10 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/output/video_encoder.h"

namespace {

AVCodecParameters* parameters(AVPixelFormat format, int width = 64, int height = 48) {
    AVCodecParameters* p = avcodec_parameters_alloc();
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->format = format;
    p->width = width;
    p->height = height;
    return p;
}

struct ParametersFree {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
using ParametersHandle = std::unique_ptr<AVCodecParameters, ParametersFree>;

const AVOutputFormat& formatOf(const char* name) {
    const AVOutputFormat* f = av_guess_format(nullptr, name, nullptr);
    if (f == nullptr)
        throw std::runtime_error(std::string("no muxer for ") + name);
    return *f;
}

bool hasAlpha(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d != nullptr && (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

} // namespace

TEST(ChooseVideoEncoder, AlphaGoesToACodecTheContainerKeepsItIn) {
    struct Case {
        const char* output;
        int quality;
        const char* encoder; // nullptr: alpha cannot be kept there
    };
    const Case cases[] = {
        {"a.mkv", 18, "ffv1"},         {"a.mov", 0, "qtrle"},  {"a.mov", 18, "prores_ks"},
        {"a.webm", 18, "libvpx-vp9"},  {"a.apng", 18, "apng"}, {"a.gif", 18, "gif"},
        {"a.mp4", 18, nullptr},        {"a.ts", 18, nullptr},  {"a.webp", 18, "libwebp_anim"},
        {"a.webp", 0, "libwebp_anim"},
    };
    ParametersHandle input(parameters(AV_PIX_FMT_YUVA444P10LE));
    for (const Case& c : cases) {
        const VideoEncoderChoice choice = chooseVideoEncoder(formatOf(c.output), *input, true, c.quality, c.output);
        ASSERT_NE(choice.codec, nullptr) << c.output;
        if (c.encoder == nullptr) {
            EXPECT_FALSE(choice.keepsAlpha) << c.output << ": " << choice.codec->name;
            EXPECT_FALSE(hasAlpha(choice.pixelFormat)) << c.output << ": " << av_get_pix_fmt_name(choice.pixelFormat);
            continue;
        }
        EXPECT_TRUE(choice.keepsAlpha) << c.output;
        EXPECT_STREQ(choice.codec->name, c.encoder) << c.output << " at " << c.quality;
        EXPECT_TRUE(hasAlpha(choice.pixelFormat)) << c.output << ": " << av_get_pix_fmt_name(choice.pixelFormat);
        // The container's own check agrees it holds the codec.
        EXPECT_NE(avformat_query_codec(&formatOf(c.output), choice.codec->id, FF_COMPLIANCE_NORMAL), 0) << c.output;
    }
}

TEST(ChooseVideoEncoder, WithoutAlphaTheUsualCodecs) {
    ParametersHandle input(parameters(AV_PIX_FMT_YUV420P));
    for (const auto& [output, encoder] : {std::pair<const char*, const char*>{"a.mp4", "libx264"},
                                          {"a.mkv", "libx264"},
                                          {"a.mov", "libx264"},
                                          {"a.webm", "libvpx-vp9"}}) {
        const VideoEncoderChoice choice = chooseVideoEncoder(formatOf(output), *input, false, 18, output);
        ASSERT_NE(choice.codec, nullptr) << output;
        EXPECT_STREQ(choice.codec->name, encoder) << output;
        EXPECT_EQ(choice.pixelFormat, AV_PIX_FMT_YUV420P) << output;
    }
}

// WebP's lossless mode codes RGB: at quality 0 a YUV clip goes in as RGB.
TEST(ChooseVideoEncoder, WebPIsLosslessInRgb) {
    ParametersHandle input(parameters(AV_PIX_FMT_YUV420P));
    for (const auto& [quality, format] :
         {std::pair<int, AVPixelFormat>{0, AV_PIX_FMT_BGRA}, {18, AV_PIX_FMT_YUV420P}}) {
        const VideoEncoderChoice choice = chooseVideoEncoder(formatOf("a.webp"), *input, false, quality, "a.webp");
        ASSERT_NE(choice.codec, nullptr);
        EXPECT_EQ(choice.codec->id, AV_CODEC_ID_WEBP) << choice.codec->name;
        EXPECT_EQ(choice.pixelFormat, format)
            << "quality " << quality << ": " << av_get_pix_fmt_name(choice.pixelFormat);
    }
}

// Lossless output of RGB-coded input stays RGB; lossy output and YUV input
// do not.
TEST(ChooseVideoEncoder, LosslessRgbStaysRgb) {
    const struct {
        AVPixelFormat input;
        AVColorSpace tag;
        int quality;
        const char* output;
        const char* encoder;
        AVPixelFormat format;
    } cases[] = {
        {AV_PIX_FMT_BGR0, AVCOL_SPC_RGB, 0, "a.mp4", "libx264rgb", AV_PIX_FMT_BGR24},
        {AV_PIX_FMT_GBRP, AVCOL_SPC_RGB, 0, "a.mkv", "libx264rgb", AV_PIX_FMT_BGR24},
        {AV_PIX_FMT_RGB24, AVCOL_SPC_UNSPECIFIED, 0, "a.mov", "libx264rgb", AV_PIX_FMT_BGR24},
        {AV_PIX_FMT_BGR0, AVCOL_SPC_RGB, 0, "a.webm", "libvpx-vp9", AV_PIX_FMT_GBRP},
        {AV_PIX_FMT_BGR0, AVCOL_SPC_RGB, 0, "a.nut", "libx264rgb", AV_PIX_FMT_BGR24},
        {AV_PIX_FMT_BGR0, AVCOL_SPC_RGB, 18, "a.mp4", "libx264", AV_PIX_FMT_YUV444P},
        {AV_PIX_FMT_YUV444P, AVCOL_SPC_BT709, 0, "a.mp4", "libx264", AV_PIX_FMT_YUV444P},
    };
    for (const auto& c : cases) {
        ParametersHandle input(parameters(c.input));
        input->color_space = c.tag;
        const std::string name =
            std::string(av_get_pix_fmt_name(c.input)) + " at " + std::to_string(c.quality) + " into " + c.output;
        const VideoEncoderChoice choice = chooseVideoEncoder(formatOf(c.output), *input, false, c.quality, c.output);
        ASSERT_NE(choice.codec, nullptr) << name;
        EXPECT_STREQ(choice.codec->name, c.encoder) << name;
        EXPECT_EQ(choice.pixelFormat, c.format) << name << ": " << av_get_pix_fmt_name(choice.pixelFormat);
    }
}

TEST(ChooseVideoEncoder, GifGetsPalettesNotAFixedOne) {
    ParametersHandle input(parameters(AV_PIX_FMT_YUV420P));
    const VideoEncoderChoice choice = chooseVideoEncoder(formatOf("a.gif"), *input, false, 18, "a.gif");
    ASSERT_NE(choice.codec, nullptr);
    EXPECT_EQ(choice.pixelFormat, AV_PIX_FMT_PAL8) << av_get_pix_fmt_name(choice.pixelFormat);
}

TEST(OutputColourSpace, RgbCodedInputIsNeverTaggedGbrOnYuvOutput) {
    struct Case {
        AVPixelFormat input;
        AVColorSpace tag;
        AVColorPrimaries primaries;
        int height;
        AVPixelFormat output;
        AVColorSpace expected;
    };
    const Case cases[] = {
        // FFV1 bgr0 and libx264rgb: tagged GBR.
        {AV_PIX_FMT_BGR0, AVCOL_SPC_RGB, AVCOL_PRI_UNSPECIFIED, 48, AV_PIX_FMT_YUV444P, AVCOL_SPC_SMPTE170M},
        {AV_PIX_FMT_GBRP, AVCOL_SPC_RGB, AVCOL_PRI_UNSPECIFIED, 1080, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709},
        {AV_PIX_FMT_GBRP10LE, AVCOL_SPC_RGB, AVCOL_PRI_BT2020, 48, AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT2020_NCL},
        {AV_PIX_FMT_RGB24, AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_BT709, 48, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709},
        // SD primaries at an HD size: the primaries' matrix, not the size's;
        // untagged, the size chooses (720 lines and up are HD).
        {AV_PIX_FMT_GBRP, AVCOL_SPC_RGB, AVCOL_PRI_BT470BG, 720, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG},
        {AV_PIX_FMT_GBRP, AVCOL_SPC_RGB, AVCOL_PRI_SMPTE170M, 720, AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M},
        {AV_PIX_FMT_BGR0, AVCOL_SPC_RGB, AVCOL_PRI_SMPTE240M, 720, AV_PIX_FMT_YUV444P, AVCOL_SPC_SMPTE170M},
        {AV_PIX_FMT_GBRP, AVCOL_SPC_RGB, AVCOL_PRI_UNSPECIFIED, 720, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709},
        {AV_PIX_FMT_GBRP, AVCOL_SPC_RGB, AVCOL_PRI_UNSPECIFIED, 576, AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M},
        // and SD primaries at an SD size stay SD
        {AV_PIX_FMT_GBRP, AVCOL_SPC_RGB, AVCOL_PRI_BT470BG, 576, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG},
        // RGB output keeps GBR; YUV input keeps its own tag.
        {AV_PIX_FMT_BGR0, AVCOL_SPC_RGB, AVCOL_PRI_UNSPECIFIED, 48, AV_PIX_FMT_BGRA, AVCOL_SPC_RGB},
        {AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_PRI_BT709, 48, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709},
        {AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, 48, AV_PIX_FMT_YUV420P,
         AVCOL_SPC_UNSPECIFIED},
    };
    for (const Case& c : cases) {
        ParametersHandle input(parameters(c.input, c.height * 16 / 9, c.height));
        input->color_space = c.tag;
        input->color_primaries = c.primaries;
        EXPECT_EQ(outputColourSpace(*input, c.output), c.expected)
            << av_get_pix_fmt_name(c.input) << " (" << av_color_primaries_name(c.primaries) << ", " << c.height
            << " lines) to " << av_get_pix_fmt_name(c.output) << ": "
            << av_color_space_name(outputColourSpace(*input, c.output));
    }
}

TEST(OutputFieldOrder, TheStreamsOrElseTheFramesOwn) {
    ParametersHandle input(parameters(AV_PIX_FMT_YUV420P));
    PictureFacts facts;
    input->field_order = AV_FIELD_TB;
    EXPECT_EQ(outputFieldOrder(*input, facts), AV_FIELD_TB);
    input->field_order = AV_FIELD_UNKNOWN;
    EXPECT_EQ(outputFieldOrder(*input, facts), AV_FIELD_UNKNOWN);
    facts.interlaced = true;
    facts.topFieldFirst = false;
    EXPECT_EQ(outputFieldOrder(*input, facts), AV_FIELD_BB);
    input->field_order = AV_FIELD_PROGRESSIVE;
    facts.topFieldFirst = true;
    EXPECT_EQ(outputFieldOrder(*input, facts), AV_FIELD_TT);
}

// Encoded at quality 0 and decoded by libavcodec's H.264 decoder: every
// sample of a 10-bit frame of noise comes back (x264's crf 0 is lossless at
// 8 bits only).
TEST(OpenVideoEncoder, QualityZeroIsLosslessAtTenBits) {
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV420P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        AVStream stream = {};
        ParametersHandle input(parameters(format));
        stream.codecpar = input.get();
        stream.time_base = AVRational{1, 25};
        VideoEncoderChoice choice = chooseVideoEncoder(formatOf("a.mkv"), *input, false, 0, "a.mkv");
        ASSERT_STREQ(choice.codec->name, "libx264");
        ASSERT_EQ(choice.pixelFormat, format);
        CodecHandle encoder = openVideoEncoder(choice, stream, PictureFacts{}, AVRational{25, 1}, 0, false, "a.mkv");

        FrameHandle frame = newFrame();
        frame->format = format;
        frame->width = 64;
        frame->height = 48;
        ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
        const int depth = av_pix_fmt_desc_get(format)->comp[0].depth;
        std::mt19937 noise(7);
        for (int plane = 0; plane < 3; ++plane) {
            const int h = plane == 0 ? 48 : 24, w = plane == 0 ? 64 : 32;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
                    const unsigned v = noise() % (1u << depth);
                    if (depth > 8)
                        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
                    else
                        row[x] = uint8_t(v);
                }
        }
        frame->pts = 0;
        PacketHandle packet = newPacket();
        std::vector<PacketHandle> packets;
        ASSERT_GE(avcodec_send_frame(encoder.get(), frame.get()), 0);
        ASSERT_GE(avcodec_send_frame(encoder.get(), nullptr), 0);
        while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0) {
            packets.push_back(newPacket());
            av_packet_move_ref(packets.back().get(), packet.get());
        }
        ASSERT_EQ(packets.size(), 1u);

        const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
        CodecHandle decoder(avcodec_alloc_context3(h264));
        ASSERT_GE(avcodec_open2(decoder.get(), h264, nullptr), 0);
        FrameHandle decoded = newFrame();
        ASSERT_GE(avcodec_send_packet(decoder.get(), packets[0].get()), 0);
        ASSERT_GE(avcodec_send_packet(decoder.get(), nullptr), 0);
        ASSERT_GE(avcodec_receive_frame(decoder.get(), decoded.get()), 0);
        ASSERT_EQ(decoded->format, format);
        const int bytes = depth > 8 ? 2 : 1;
        for (int plane = 0; plane < 3; ++plane) {
            const int h = plane == 0 ? 48 : 24, w = plane == 0 ? 64 : 32;
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(frame->data[plane] + y * frame->linesize[plane],
                                      decoded->data[plane] + y * decoded->linesize[plane], size_t(w * bytes)),
                          0)
                    << "plane " << plane << " row " << y;
        }
    }
}

// Limited-range YUV with alpha (ProRes 4444) into FFV1 bgra: RGB pixels
// are full range, and tagged so.
TEST(OpenVideoEncoder, RgbOutputIsTaggedFullRangeAndGbr) {
    ParametersHandle input(parameters(AV_PIX_FMT_YUVA444P10LE));
    input->color_range = AVCOL_RANGE_MPEG;
    input->color_space = AVCOL_SPC_BT709;
    AVStream stream = {};
    stream.codecpar = input.get();
    stream.time_base = AVRational{1, 25};
    const VideoEncoderChoice choice = chooseVideoEncoder(formatOf("a.mkv"), *input, true, 18, "a.mkv");
    ASSERT_STREQ(choice.codec->name, "ffv1");
    CodecHandle encoder = openVideoEncoder(choice, stream, PictureFacts{}, AVRational{25, 1}, 18, false, "a.mkv");
    EXPECT_EQ(encoder->color_range, AVCOL_RANGE_JPEG);
    EXPECT_EQ(encoder->colorspace, AVCOL_SPC_RGB);
}
