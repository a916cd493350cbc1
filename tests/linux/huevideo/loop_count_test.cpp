// How many times an animation plays, read back from files FFmpeg's own
// apng and gif muxers wrote with each count, and said again to them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
}

#include "linux/huevideo/input/loop_count.h"
#include "linux/huevideo/job/av_handles.h"

namespace {

// Two 8x8 frames through the muxer `format`, its count set by
// setAnimationPlays; the file's path.
std::string writeAnimation(const char* format, int plays) {
    const std::string path = "loop_count_test_" + std::to_string(getpid()) + "." + format;
    AVFormatContext* out = nullptr;
    EXPECT_GE(avformat_alloc_output_context2(&out, nullptr, format, path.c_str()), 0);
    const bool apng = std::string(format) == "apng";
    const AVCodec* codec = avcodec_find_encoder(apng ? AV_CODEC_ID_APNG : AV_CODEC_ID_GIF);
    CodecHandle e(avcodec_alloc_context3(codec));
    e->width = 8;
    e->height = 8;
    e->pix_fmt = apng ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGB8;
    e->time_base = AVRational{1, 10};
    EXPECT_GE(avcodec_open2(e.get(), codec, nullptr), 0);
    AVStream* stream = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(stream->codecpar, e.get());
    stream->time_base = e->time_base;
    EXPECT_TRUE(setAnimationPlays(*out, plays)) << format;
    EXPECT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    EXPECT_GE(avformat_write_header(out, nullptr), 0);
    FrameHandle frame = newFrame();
    PacketHandle packet = newPacket();
    for (int i = 0; i <= 2; ++i) {
        if (i < 2) {
            av_frame_unref(frame.get());
            frame->format = e->pix_fmt;
            frame->width = 8;
            frame->height = 8;
            av_frame_get_buffer(frame.get(), 0);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < frame->linesize[0]; ++x)
                    frame->data[0][y * frame->linesize[0] + x] = uint8_t(x * 16 + i * 100);
            frame->pts = i;
        }
        avcodec_send_frame(e.get(), i < 2 ? frame.get() : nullptr);
        while (avcodec_receive_packet(e.get(), packet.get()) >= 0) {
            av_packet_rescale_ts(packet.get(), e->time_base, stream->time_base);
            packet->stream_index = 0;
            av_interleaved_write_frame(out, packet.get());
        }
    }
    av_write_trailer(out);
    avio_closep(&out->pb);
    avformat_free_context(out);
    return path;
}

} // namespace

TEST(AnimationPlays, ReadBackAsTheMuxersWroteIt) {
    for (const char* format : {"apng", "gif"})
        for (int plays : {0, 1, 3}) {
            const std::string path = writeAnimation(format, plays);
            EXPECT_EQ(animationPlays(path, format), plays) << format << " written to play " << plays << " times";
            std::remove(path.c_str());
        }
}

TEST(AnimationPlays, NothingForOtherFiles) {
    EXPECT_EQ(animationPlays("/no/such/file.apng", "apng"), -1);
    EXPECT_EQ(animationPlays("/proc/self/exe", "matroska"), -1);
    // A file that is not what its demuxer's name says.
    EXPECT_EQ(animationPlays("/proc/self/exe", "apng"), -1);
}
