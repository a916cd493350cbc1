#include "linux/huevideo/output/video_encoder.h"

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/job/job_failure.h"

namespace {

// Whether a container takes `codec`: its own table where it has one, else a
// header written into memory.
bool containerTakes(const AVOutputFormat& format, AVCodecID codec, int width, int height) {
    const int says = avformat_query_codec(&format, codec, FF_COMPLIANCE_NORMAL);
    if (says >= 0)
        return says == 1;
    AVFormatContext* trial = nullptr;
    if (avformat_alloc_output_context2(&trial, &format, nullptr, nullptr) < 0)
        return false;
    bool taken = false;
    AVStream* stream = avformat_new_stream(trial, nullptr);
    if (stream != nullptr && (format.flags & AVFMT_NOFILE) == 0 && avio_open_dyn_buf(&trial->pb) >= 0) {
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = codec;
        stream->codecpar->width = width;
        stream->codecpar->height = height;
        stream->time_base = AVRational{1, 1000};
        taken = avformat_write_header(trial, nullptr) >= 0;
        uint8_t* bytes = nullptr;
        avio_close_dyn_buf(trial->pb, &bytes);
        av_free(bytes);
        trial->pb = nullptr;
    }
    avformat_free_context(trial);
    return taken;
}

bool isOldFullRangeFormat(AVPixelFormat f) {
    return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P ||
           f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

// The encoder's formats whose chroma planes fit the size exactly.
std::vector<AVPixelFormat> formatsFitting(const AVCodec& codec, int width, int height) {
    std::vector<AVPixelFormat> fitting;
    if (codec.pix_fmts == nullptr)
        return fitting;
    for (const AVPixelFormat* f = codec.pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*f);
        if (d == nullptr || isOldFullRangeFormat(*f) || (d->flags & AV_PIX_FMT_FLAG_HWACCEL))
            continue;
        if ((width & ((1 << d->log2_chroma_w) - 1)) != 0 || (height & ((1 << d->log2_chroma_h) - 1)) != 0)
            continue;
        fitting.push_back(*f);
    }
    fitting.push_back(AV_PIX_FMT_NONE);
    return fitting;
}

AVPixelFormat withoutOldRange(AVPixelFormat f) {
    switch (f) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return f;
    }
}

// The codecs that keep alpha, best first, with the format each takes it in
// (at quality 0 the lossless ones come first); each only where its
// container carries its alpha (VP9's goes in Matroska's block additions).
struct AlphaCodec {
    const char* encoder;
    AVPixelFormat format;
    const char* containers; // muxer names, space-separated
    bool lossless;
};
const AlphaCodec kAlphaCodecs[] = {
    {"ffv1", AV_PIX_FMT_BGRA, "matroska nut avi", true},
    {"prores_ks", AV_PIX_FMT_YUVA444P10LE, "mov", false},
    {"qtrle", AV_PIX_FMT_ARGB, "mov", true},
    {"apng", AV_PIX_FMT_RGBA, "apng", true},
    {"libvpx-vp9", AV_PIX_FMT_YUVA420P, "webm matroska", false},
    // Lossless at quality 0; else libwebp makes its own 4:2:0 with alpha.
    {"libwebp_anim", AV_PIX_FMT_BGRA, "webp", true},
    // A palette's transparent entry: each pixel shown or not.
    {"gif", AV_PIX_FMT_PAL8, "gif", false},
};

bool listed(const char* names, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(names, name); at != nullptr; at = std::strstr(at + 1, name))
        if ((at == names || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

bool takesFormat(const AVCodec& codec, AVPixelFormat format) {
    for (const AVPixelFormat* f = codec.pix_fmts; f != nullptr && *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

bool fits(AVPixelFormat format, int width, int height) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d != nullptr && (width & ((1 << d->log2_chroma_w) - 1)) == 0 &&
           (height & ((1 << d->log2_chroma_h) - 1)) == 0;
}

// A codec of `format` that keeps alpha at `quality`, or an empty choice.
VideoEncoderChoice alphaEncoder(const AVOutputFormat& format, const AVCodecParameters& input, int quality) {
    VideoEncoderChoice best;
    for (bool losslessOnly : {quality == 0, false}) {
        for (const AlphaCodec& candidate : kAlphaCodecs) {
            if ((losslessOnly && !candidate.lossless) || !listed(candidate.containers, format.name))
                continue;
            const AVCodec* codec = avcodec_find_encoder_by_name(candidate.encoder);
            if (codec == nullptr || !takesFormat(*codec, candidate.format) ||
                !fits(candidate.format, input.width, input.height) ||
                !containerTakes(format, codec->id, input.width, input.height))
                continue;
            best.codec = codec;
            best.pixelFormat = candidate.format;
            best.keepsAlpha = true;
            return best;
        }
    }
    return best;
}

bool isRgbFormat(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d != nullptr && (d->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

// The lossless codecs that code RGB as it is, best first, each in the format
// nearest the filter's bgr24 (libx264rgb takes it as it is): a lossless
// output of RGB-coded input stays the filter's pixels exactly, where one of
// YUV would round each pixel's colour.
const struct {
    const char* encoder;
    AVPixelFormat format;
} kLosslessRgbCodecs[] = {
    {"libx264rgb", AV_PIX_FMT_BGR24},
    {"ffv1", AV_PIX_FMT_BGR0},
    {"libvpx-vp9", AV_PIX_FMT_GBRP},
    {"qtrle", AV_PIX_FMT_RGB24},
};

bool rgbCoded(const AVCodecParameters& input) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(input.format));
    return input.color_space == AVCOL_SPC_RGB ||
           (d != nullptr && (d->flags & AV_PIX_FMT_FLAG_RGB) != 0 && (d->flags & AV_PIX_FMT_FLAG_PAL) == 0);
}

// The first of them that `format` holds, or an empty choice.
VideoEncoderChoice losslessRgbEncoder(const AVOutputFormat& format, const AVCodecParameters& input) {
    VideoEncoderChoice choice;
    for (const auto& candidate : kLosslessRgbCodecs) {
        const AVCodec* codec = avcodec_find_encoder_by_name(candidate.encoder);
        if (codec == nullptr || !takesFormat(*codec, candidate.format) ||
            !containerTakes(format, codec->id, input.width, input.height))
            continue;
        choice.codec = codec;
        choice.pixelFormat = candidate.format;
        return choice;
    }
    return choice;
}

// Settings that make `codec` lossless, where it has them; false if it has
// none (a codec that is lossless anyway needs none).
bool setLossless(const AVCodec& codec, AVDictionary*& settings) {
    const std::string name = codec.name;
    if (name == "libx264" || name == "libx264rgb") {
        // crf 0 is lossless at 8 bits only; a quantiser of 0 at every depth.
        av_dict_set(&settings, "qp", "0", 0);
        return true;
    }
    if (name == "libx265") {
        av_dict_set(&settings, "x265-params", "lossless=1", 0);
        return true;
    }
    if (name == "libvpx-vp9" || name == "libaom-av1" || name == "libwebp" || name == "libwebp_anim") {
        av_dict_set(&settings, "lossless", "1", 0);
        return true;
    }
    return false;
}

// x264's own words for HDR10's mastering display (chromaticities in
// 0.00002, luminances in 0.0001 cd/m2) and content light level.
std::string x264HdrParams(const PictureFacts& facts) {
    std::string params;
    const auto in = [](AVRational value, int unit) { return long(av_rescale(value.num, unit, value.den)); };
    if (facts.hasMasteringDisplay && facts.masteringDisplay.has_primaries && facts.masteringDisplay.has_luminance) {
        const AVMasteringDisplayMetadata& m = facts.masteringDisplay;
        char text[200];
        std::snprintf(text, sizeof text, "mastering-display=G(%ld,%ld)B(%ld,%ld)R(%ld,%ld)WP(%ld,%ld)L(%ld,%ld)",
                      in(m.display_primaries[1][0], 50000), in(m.display_primaries[1][1], 50000),
                      in(m.display_primaries[2][0], 50000), in(m.display_primaries[2][1], 50000),
                      in(m.display_primaries[0][0], 50000), in(m.display_primaries[0][1], 50000),
                      in(m.white_point[0], 50000), in(m.white_point[1], 50000), in(m.max_luminance, 10000),
                      in(m.min_luminance, 10000));
        params = text;
    }
    if (facts.hasContentLight) {
        if (!params.empty())
            params += ":";
        params += "cll=" + std::to_string(facts.contentLight.MaxCLL) + "," + std::to_string(facts.contentLight.MaxFALL);
    }
    return params;
}

} // namespace

const char* x264FieldOrder(AVFieldOrder order) {
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_TB:
        return "tff=1";
    case AV_FIELD_BB:
    case AV_FIELD_BT:
        return "bff=1";
    default:
        return nullptr;
    }
}

AVColorSpace outputColourSpace(const AVCodecParameters& input, AVPixelFormat output) {
    if (isRgbFormat(output))
        return AVCOL_SPC_RGB;
    const bool rgbInput = input.color_space == AVCOL_SPC_RGB || isRgbFormat(AVPixelFormat(input.format));
    if (!rgbInput)
        return input.color_space;
    switch (input.color_primaries) {
    case AVCOL_PRI_BT709:
        return AVCOL_SPC_BT709;
    case AVCOL_PRI_BT2020:
        return AVCOL_SPC_BT2020_NCL;
    case AVCOL_PRI_BT470BG:
        return AVCOL_SPC_BT470BG;
    case AVCOL_PRI_SMPTE170M:
    case AVCOL_PRI_SMPTE240M:
        return AVCOL_SPC_SMPTE170M;
    default:
        return input.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    }
}

AVFieldOrder outputFieldOrder(const AVCodecParameters& input, const PictureFacts& facts) {
    if (input.field_order != AV_FIELD_UNKNOWN && input.field_order != AV_FIELD_PROGRESSIVE)
        return input.field_order;
    if (facts.interlaced)
        return facts.topFieldFirst ? AV_FIELD_TT : AV_FIELD_BB;
    return input.field_order;
}

VideoEncoderChoice chooseVideoEncoder(const AVOutputFormat& format, const AVCodecParameters& input, bool alpha,
                                      int quality, const std::string& output) {
    // A sequence of pictures: the codec of their kind, by the name.
    if (std::strcmp(format.name, "image2") == 0) {
        VideoEncoderChoice choice;
        const AVCodecID id = av_guess_codec(&format, nullptr, output.c_str(), nullptr, AVMEDIA_TYPE_VIDEO);
        choice.codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
        if (choice.codec == nullptr)
            failAt(Stage::Encode, output, "no picture encoder for this kind of file (use .png, .jpg or .bmp)");
        if (alpha && takesFormat(*choice.codec, AV_PIX_FMT_RGBA)) {
            choice.pixelFormat = AV_PIX_FMT_RGBA;
            choice.keepsAlpha = true;
        } else if (id == AV_CODEC_ID_MJPEG) {
            // Full-range 4:4:4, as the picture job writes a JPEG.
            choice.pixelFormat = AV_PIX_FMT_YUVJ444P;
        } else {
            choice.pixelFormat =
                choice.codec->pix_fmts != nullptr
                    ? avcodec_find_best_pix_fmt_of_list(choice.codec->pix_fmts, AV_PIX_FMT_RGB24, 0, nullptr)
                    : AV_PIX_FMT_RGB24;
        }
        return choice;
    }
    if (alpha) {
        const VideoEncoderChoice kept = alphaEncoder(format, input, quality);
        if (kept.codec != nullptr)
            return kept;
    }
    if (quality == 0 && rgbCoded(input)) {
        const VideoEncoderChoice rgb = losslessRgbEncoder(format, input);
        if (rgb.codec != nullptr)
            return rgb;
    }
    VideoEncoderChoice choice;
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (x264 != nullptr && containerTakes(format, AV_CODEC_ID_H264, input.width, input.height))
        choice.codec = x264;
    else if (format.video_codec != AV_CODEC_ID_NONE)
        choice.codec = avcodec_find_encoder(format.video_codec);
    if (choice.codec == nullptr)
        failAt(Stage::Encode, output, "no video encoder for this kind of file here");
    const AVPixelFormat source = withoutOldRange(AVPixelFormat(input.format));
    const std::vector<AVPixelFormat> fitting = formatsFitting(*choice.codec, input.width, input.height);
    if (choice.codec->pix_fmts == nullptr) {
        choice.pixelFormat = source == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : source;
    } else {
        if (fitting.size() <= 1)
            failAt(Stage::Encode, output,
                   std::string("the ") + choice.codec->name + " encoder cannot keep a size of " +
                       std::to_string(input.width) + "x" + std::to_string(input.height));
        choice.pixelFormat = avcodec_find_best_pix_fmt_of_list(fitting.data(), source, 0, nullptr);
        // GIF: a palette made from the frames, not one of the fixed ones.
        if (choice.codec->id == AV_CODEC_ID_GIF && takesFormat(*choice.codec, AV_PIX_FMT_PAL8))
            choice.pixelFormat = AV_PIX_FMT_PAL8;
        // WebP is lossless only in RGB: 4:2:0 would lose its chroma first.
        if (choice.codec->id == AV_CODEC_ID_WEBP && quality == 0 && takesFormat(*choice.codec, AV_PIX_FMT_BGRA))
            choice.pixelFormat = AV_PIX_FMT_BGRA;
    }
    return choice;
}

CodecHandle openVideoEncoder(const VideoEncoderChoice& choice, const AVStream& input, const PictureFacts& facts,
                             AVRational frameRate, int quality, bool globalHeader, const std::string& output) {
    CodecHandle encoder(avcodec_alloc_context3(choice.codec));
    if (!encoder)
        throw std::bad_alloc();
    const AVCodecParameters& in = *input.codecpar;
    AVCodecContext& e = *encoder;
    e.width = in.width;
    e.height = in.height;
    e.pix_fmt = choice.pixelFormat;
    e.time_base = input.time_base;
    if (frameRate.num > 0 && frameRate.den > 0)
        e.framerate = frameRate;
    e.sample_aspect_ratio = input.sample_aspect_ratio.num > 0 ? input.sample_aspect_ratio : in.sample_aspect_ratio;
    e.color_range = in.color_range == AVCOL_RANGE_UNSPECIFIED && isOldFullRangeFormat(AVPixelFormat(in.format))
                        ? AVCOL_RANGE_JPEG
                        : in.color_range;
    // RGB pixels from the filter are full range whatever the input's were.
    if (isRgbFormat(choice.pixelFormat))
        e.color_range = AVCOL_RANGE_JPEG;
    e.colorspace = outputColourSpace(in, choice.pixelFormat);
    e.color_primaries = in.color_primaries;
    e.color_trc = in.color_trc;
    // Tagged with the siting the pictures were converted at, so that a
    // reader takes the chroma from where it was made.
    e.chroma_sample_location = facts.chromaSiting;
    e.field_order = outputFieldOrder(in, facts);
    if (e.field_order != AV_FIELD_UNKNOWN && e.field_order != AV_FIELD_PROGRESSIVE)
        e.flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    if (globalHeader)
        e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    if (quality == 0 && setLossless(*choice.codec, settings)) {
        e.bit_rate = 0;
    } else if (e.priv_data != nullptr && av_opt_find(e.priv_data, "crf", nullptr, 0, 0) != nullptr) {
        av_dict_set_int(&settings, "crf", quality, 0);
        e.bit_rate = 0;
    } else if (choice.codec->id == AV_CODEC_ID_WEBP) {
        // libwebp's quality runs the other way, 100 the finest: the default
        // 18 becomes 87, about as fine as x264's 18 looks.
        e.global_quality = FF_QP2LAMBDA * (100 - quality * quality / 26);
    } else {
        // Encoders without a constant-quality rate take a fixed quantiser.
        e.flags |= AV_CODEC_FLAG_QSCALE;
        e.global_quality = FF_QP2LAMBDA * (2 + quality / 6);
    }
    if (choice.codec->id == AV_CODEC_ID_H264)
        av_dict_set(&settings, "preset", "medium", 0);
    if (std::strcmp(choice.codec->name, "libx264") == 0 || std::strcmp(choice.codec->name, "libx264rgb") == 0) {
        std::string params = x264HdrParams(facts);
        // x264 starts top field first, and its headers say so even where the
        // frames then turn it: the order is set before it opens.
        const char* order = x264FieldOrder(e.field_order);
        if (order != nullptr)
            params += std::string(params.empty() ? "" : ":") + order;
        // x264 writes the range only beside a colour tag or a video format:
        // limited range alone, untold, reads back as unknown from .mp4 and
        // .mov, which have no range of their own. Digital component video
        // is what the file holds.
        if (e.color_range == AVCOL_RANGE_MPEG && e.color_primaries == AVCOL_PRI_UNSPECIFIED &&
            e.color_trc == AVCOL_TRC_UNSPECIFIED && e.colorspace == AVCOL_SPC_UNSPECIFIED)
            params += std::string(params.empty() ? "" : ":") + "videoformat=component";
        if (!params.empty())
            av_dict_set(&settings, "x264-params", params.c_str(), 0);
    }
    if (std::strcmp(choice.codec->name, "prores_ks") == 0 && choice.keepsAlpha)
        av_dict_set(&settings, "profile", "4444", 0);
    const int opened = avcodec_open2(&e, choice.codec, &settings);
    av_dict_free(&settings);
    checkAv(opened, Stage::Encode, output, std::string("the ") + choice.codec->name + " encoder cannot be opened");
    return encoder;
}
