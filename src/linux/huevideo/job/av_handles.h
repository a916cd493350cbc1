// Owning handles for FFmpeg's records, so that every path out of a job frees
// what it opened.
#pragma once
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

struct AvFreeCodec {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct AvFreeFrame {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct AvFreePacket {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct AvCloseInput {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct AvFreeScale {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct AvFreeResample {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

using CodecHandle = std::unique_ptr<AVCodecContext, AvFreeCodec>;
using FrameHandle = std::unique_ptr<AVFrame, AvFreeFrame>;
using PacketHandle = std::unique_ptr<AVPacket, AvFreePacket>;
using InputHandle = std::unique_ptr<AVFormatContext, AvCloseInput>;
using ScaleHandle = std::unique_ptr<SwsContext, AvFreeScale>;
using ResampleHandle = std::unique_ptr<SwrContext, AvFreeResample>;

FrameHandle newFrame();
PacketHandle newPacket();
