// The encoders' memory as the estimate counts it, against what x264 itself
// says of its threads and against peaks measured on this kind of machine
// (ffmpeg's encode of 60 frames of testsrc2 with the encoder alone, less
// ffmpeg's decoding of the same clip alone on as many processors;
// bench/encoder_memory.sh shows the whole jobs): never short of a peak, and
// not far over it.
#include <gtest/gtest.h>

#include <string>

#include "linux/huevideo/job/encoder_memory.h"

namespace {

struct Measured {
    const char* encoder;
    AVPixelFormat format;
    int width, height, processors;
    int threads; // as x264 tells them (threads=N in its options)
    int peakMB;  // the encoder's own, measured
};

// x264 at medium on 2, 4, 8 and 15 processors (the decoding alone measured
// on as many); libvpx's VP9 on one thread, as huevideo opens it; FFV1 of
// bgra frames and ProRes 4444 of yuva444p10le ones (40 frames, no muxer).
const Measured kMeasured[] = {
    {"libx264", AV_PIX_FMT_YUV420P, 1280, 720, 2, 3, 205},
    {"libx264", AV_PIX_FMT_YUV420P, 1920, 1080, 2, 3, 422},
    {"libx264", AV_PIX_FMT_YUV420P, 3840, 2160, 2, 3, 1531},
    {"libx264", AV_PIX_FMT_YUV420P, 7680, 4320, 2, 3, 6020},
    {"libx264", AV_PIX_FMT_YUV420P, 1280, 720, 4, 6, 241},
    {"libx264", AV_PIX_FMT_YUV420P, 1920, 1080, 4, 6, 495},
    {"libx264", AV_PIX_FMT_YUV420P, 3840, 2160, 4, 6, 1747},
    {"libx264", AV_PIX_FMT_YUV420P, 1280, 720, 8, 12, 310},
    {"libx264", AV_PIX_FMT_YUV420P, 1920, 1080, 8, 12, 640},
    {"libx264", AV_PIX_FMT_YUV420P, 3840, 2160, 8, 12, 2043},
    {"libx264", AV_PIX_FMT_YUV420P, 854, 480, 15, 15, 148},
    {"libx264", AV_PIX_FMT_YUV420P, 1280, 720, 15, 22, 400},
    {"libx264", AV_PIX_FMT_YUV420P, 1920, 1080, 15, 22, 826},
    {"libx264", AV_PIX_FMT_YUV420P, 3840, 2160, 15, 22, 2808},
    {"libvpx-vp9", AV_PIX_FMT_YUV420P, 854, 480, 15, 1, 78},
    {"libvpx-vp9", AV_PIX_FMT_YUV420P, 1280, 720, 15, 1, 143},
    {"libvpx-vp9", AV_PIX_FMT_YUV420P, 1920, 1080, 15, 1, 277},
    {"libvpx-vp9", AV_PIX_FMT_YUV420P, 3840, 2160, 15, 1, 961},
    {"ffv1", AV_PIX_FMT_BGRA, 1920, 1080, 15, 1, 308},
    {"ffv1", AV_PIX_FMT_BGRA, 3840, 2160, 15, 1, 1241},
    {"prores_ks", AV_PIX_FMT_YUVA444P10LE, 1920, 1080, 15, 1, 32},
    {"prores_ks", AV_PIX_FMT_YUVA444P10LE, 3840, 2160, 15, 1, 139},
};

} // namespace

TEST(EncoderMemory, CoversThePeaksMeasuredAndTheThreadsX264Makes) {
    for (const Measured& m : kMeasured) {
        const std::string row = std::string(m.encoder) + " " + std::to_string(m.width) + "x" +
                                std::to_string(m.height) + " on " + std::to_string(m.processors) + " processors";
        const AVCodec* codec = avcodec_find_encoder_by_name(m.encoder);
        ASSERT_NE(codec, nullptr) << row;
        const EncoderMemory memory = encoderMemory(*codec, m.format, m.width, m.height, m.processors);
        const double mb = double(memory.resident) / double(1 << 20);
        EXPECT_EQ(memory.threads, m.threads) << row;
        EXPECT_GE(mb, m.peakMB) << row << ": the estimate is short of the peak";
        EXPECT_LE(mb, 1.3 * m.peakMB + 24) << row << ": the estimate is far over the peak";
    }
}
