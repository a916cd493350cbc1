#include "linux/huevideo/packed_convert.h"

#include "linux/huevideo/job_failure.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

constexpr int kScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

int bytesPerPixel(AVPixelFormat packed) {
    return packed == AV_PIX_FMT_BGRA ? 4 : 3;
}

bool isFullRange(const AVFrame& frame) {
    if (frame.color_range == AVCOL_RANGE_JPEG)
        return true;
    // The old JPEG formats are full range whatever the tag.
    const AVPixelFormat f = AVPixelFormat(frame.format);
    return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P ||
           f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

bool isRgb(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d != nullptr && (d->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

} // namespace

const int* swscaleCoefficients(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_BT709: return sws_getCoefficients(SWS_CS_ITU709);
    case AVCOL_SPC_FCC: return sws_getCoefficients(SWS_CS_FCC);
    case AVCOL_SPC_SMPTE240M: return sws_getCoefficients(SWS_CS_SMPTE240M);
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return sws_getCoefficients(SWS_CS_BT2020);
    default: return sws_getCoefficients(SWS_CS_ITU601);
    }
}

void PackedConverter::toPacked(const AVFrame& frame, AVPixelFormat packed, uint8_t* out, const char* subject) {
    toPacked_.reset(sws_getCachedContext(toPacked_.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                         frame.width, frame.height, packed, kScaleFlags, nullptr, nullptr, nullptr));
    if (!toPacked_)
        failAt(Stage::Decode, subject,
               std::string("frames of ") + av_get_pix_fmt_name(AVPixelFormat(frame.format)) + " cannot be converted");
    if (!isRgb(AVPixelFormat(frame.format))) {
        const int* matrix = swscaleCoefficients(frame.colorspace);
        sws_setColorspaceDetails(toPacked_.get(), matrix, isFullRange(frame) ? 1 : 0, matrix, 1, 0, 1 << 16, 1 << 16);
    }
    uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
    int strides[4] = {frame.width * bytesPerPixel(packed), 0, 0, 0};
    sws_scale(toPacked_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
}

void PackedConverter::fromPacked(const uint8_t* in, AVPixelFormat packed, AVFrame& frame, const char* subject) {
    fromPacked_.reset(sws_getCachedContext(fromPacked_.release(), frame.width, frame.height, packed, frame.width,
                                           frame.height, AVPixelFormat(frame.format), kScaleFlags, nullptr, nullptr,
                                           nullptr));
    if (!fromPacked_)
        failAt(Stage::Encode, subject,
               std::string("frames cannot be converted to ") + av_get_pix_fmt_name(AVPixelFormat(frame.format)));
    if (!isRgb(AVPixelFormat(frame.format))) {
        const int* matrix = swscaleCoefficients(frame.colorspace);
        sws_setColorspaceDetails(fromPacked_.get(), matrix, 1, matrix, isFullRange(frame) ? 1 : 0, 0, 1 << 16,
                                 1 << 16);
    }
    const uint8_t* planes[4] = {in, nullptr, nullptr, nullptr};
    const int strides[4] = {frame.width * bytesPerPixel(packed), 0, 0, 0};
    sws_scale(fromPacked_.get(), planes, strides, 0, frame.height, frame.data, frame.linesize);
}
