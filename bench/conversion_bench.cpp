// The conversions around the filter, one thread, per frame: a decoded frame
// into bgr24 and bgr24 back into the encoder's frame, by huevideo's
// converter (zimg) beside swscale with the flags huevideo used before
// (bicubic, accurate rounding, full chroma both ways), at 480p, 1080p and
// 4K, for 4:2:0, 4:2:2 and 4:4:4 at 8 bits and 4:2:0 at 10. Medians of
// interleaved rounds; prints figures only.
// The frames go round a ring of kRingFrames, as a job's do: each is
// converted again only after the others, so that from 1080p on it comes
// from memory, not from the cache, as it does in a job (one frame converted
// again and again would stay in the cache and time a conversion no job has).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "linux/huevideo/frames/packed_convert.h"

namespace {

// As many frames as a job's ring holds (frame_ring.cpp).
constexpr int kRingFrames = 12;

FrameHandle patternFrame(AVPixelFormat format, int width, int height) {
    FrameHandle frame = newFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    av_frame_get_buffer(frame.get(), 0);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 0 ? height : AV_CEIL_RSHIFT(height, d->log2_chroma_h);
        const int columns = p == 0 ? width : AV_CEIL_RSHIFT(width, d->log2_chroma_w);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const int v = 64 + ((x * 3 + y * 5 + p * 40) % 160);
                if (d->comp[0].depth > 8)
                    reinterpret_cast<uint16_t*>(frame->data[p] + y * frame->linesize[p])[x] = uint16_t(v * 4);
                else
                    frame->data[p][y * frame->linesize[p] + x] = uint8_t(v);
            }
    }
    return frame;
}

double milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

SwsContext* swscaleFor(int width, int height, AVPixelFormat from, AVPixelFormat to) {
    return sws_getContext(width, height, from, width, height, to,
                          SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr, nullptr,
                          nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const struct { int width, height; } sizes[] = {{854, 480}, {1920, 1080}, {3840, 2160}};
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P,
                                     AV_PIX_FMT_YUV420P10LE};
    std::printf("%-14s %-10s %10s %10s %12s %12s\n", "format", "size", "zimg to", "zimg back", "swscale to",
                "swscale back");
    for (const auto& size : sizes)
        for (AVPixelFormat format : formats) {
            std::vector<FrameHandle> frames, backs;
            std::vector<std::vector<uint8_t>> packeds;
            for (int k = 0; k < kRingFrames; ++k) {
                frames.push_back(patternFrame(format, size.width, size.height));
                backs.push_back(patternFrame(format, size.width, size.height));
                packeds.emplace_back(size_t(size.width) * size.height * 3);
            }
            PackedConverter converter;
            SwsContext* to = swscaleFor(size.width, size.height, format, AV_PIX_FMT_BGR24);
            SwsContext* from = swscaleFor(size.width, size.height, AV_PIX_FMT_BGR24, format);
            int packedStrides[4] = {size.width * 3, 0, 0, 0};
            std::vector<double> zimgTo, zimgBack, swsTo, swsBack;
            // A ring's turn first, so that every round's frames have been used.
            for (int r = -kRingFrames; r < rounds; ++r) {
                const int k = (r + kRingFrames) % kRingFrames;
                AVFrame& frame = *frames[size_t(k)];
                AVFrame& back = *backs[size_t(k)];
                std::vector<uint8_t>& packed = packeds[size_t(k)];
                uint8_t* packedPlanes[4] = {packed.data(), nullptr, nullptr, nullptr};
                auto start = std::chrono::steady_clock::now();
                converter.toPacked(frame, AV_PIX_FMT_BGR24, packed.data(), "bench");
                const double zimgToMs = milliseconds(start);
                start = std::chrono::steady_clock::now();
                converter.fromPacked(packed.data(), AV_PIX_FMT_BGR24, back, "bench");
                const double zimgBackMs = milliseconds(start);
                start = std::chrono::steady_clock::now();
                sws_scale(to, frame.data, frame.linesize, 0, size.height, packedPlanes, packedStrides);
                const double swsToMs = milliseconds(start);
                start = std::chrono::steady_clock::now();
                sws_scale(from, packedPlanes, packedStrides, 0, size.height, back.data, back.linesize);
                const double swsBackMs = milliseconds(start);
                if (r < 0)
                    continue;
                zimgTo.push_back(zimgToMs);
                zimgBack.push_back(zimgBackMs);
                swsTo.push_back(swsToMs);
                swsBack.push_back(swsBackMs);
            }
            sws_freeContext(to);
            sws_freeContext(from);
            char name[32];
            std::snprintf(name, sizeof name, "%dx%d", size.width, size.height);
            std::printf("%-14s %-10s %10.2f %10.2f %12.2f %12.2f\n", av_get_pix_fmt_name(format), name, median(zimgTo),
                        median(zimgBack), median(swsTo), median(swsBack));
        }
    return 0;
}
