#include "linux/huevideo/video_encoder.h"

#include <vector>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/job_failure.h"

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
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: return f;
    }
}

} // namespace

VideoEncoderChoice chooseVideoEncoder(const AVOutputFormat& format, const AVCodecParameters& input,
                                      const std::string& output) {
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
    }
    return choice;
}

CodecHandle openVideoEncoder(const VideoEncoderChoice& choice, const AVStream& input, AVRational frameRate,
                             int quality, bool globalHeader, const std::string& output) {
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
    e.colorspace = in.color_space;
    e.color_primaries = in.color_primaries;
    e.color_trc = in.color_trc;
    e.chroma_sample_location = in.chroma_location;
    e.field_order = in.field_order;
    if (globalHeader)
        e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    if (e.priv_data != nullptr && av_opt_find(e.priv_data, "crf", nullptr, 0, 0) != nullptr) {
        av_dict_set_int(&settings, "crf", quality, 0);
        e.bit_rate = 0;
    } else {
        // Encoders without a constant-quality rate take a fixed quantiser.
        e.flags |= AV_CODEC_FLAG_QSCALE;
        e.global_quality = FF_QP2LAMBDA * (2 + quality / 6);
    }
    if (choice.codec->id == AV_CODEC_ID_H264)
        av_dict_set(&settings, "preset", "medium", 0);
    const int opened = avcodec_open2(&e, choice.codec, &settings);
    av_dict_free(&settings);
    checkAv(opened, Stage::Encode, output, std::string("the ") + choice.codec->name + " encoder cannot be opened");
    return encoder;
}
