#include "linux/huevideo/frames/packed_convert.h"

#include <algorithm>
#include <thread>

#include "linux/huevideo/job/job_failure.h"

extern "C" {
#include <libavutil/opt.h>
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

// Slice threads need swscale's frame interface, which takes frames with
// buffers: packed pixels that are not FFmpeg's are lent as a buffer that
// frees nothing.
void keepPixels(void*, uint8_t*) {}

FrameHandle lentFrame(const uint8_t* pixels, int width, int height, AVPixelFormat packed) {
    FrameHandle frame = newFrame();
    const int stride = width * bytesPerPixel(packed);
    uint8_t* bytes = const_cast<uint8_t*>(pixels);
    frame->buf[0] = av_buffer_create(bytes, size_t(stride) * size_t(height), keepPixels, nullptr, 0);
    if (frame->buf[0] == nullptr)
        throw std::bad_alloc();
    frame->data[0] = bytes;
    frame->linesize[0] = stride;
    frame->width = width;
    frame->height = height;
    frame->format = packed;
    return frame;
}

SwsContext* newScaler(int width, int height, AVPixelFormat from, AVPixelFormat to, int threads) {
    SwsContext* scaler = sws_alloc_context();
    if (scaler == nullptr)
        throw std::bad_alloc();
    const bool set =
        av_opt_set_int(scaler, "srcw", width, 0) >= 0 && av_opt_set_int(scaler, "srch", height, 0) >= 0 &&
        av_opt_set_int(scaler, "dstw", width, 0) >= 0 && av_opt_set_int(scaler, "dsth", height, 0) >= 0 &&
        av_opt_set_int(scaler, "src_format", from, 0) >= 0 && av_opt_set_int(scaler, "dst_format", to, 0) >= 0 &&
        av_opt_set_int(scaler, "sws_flags", kScaleFlags, 0) >= 0 && av_opt_set_int(scaler, "threads", threads, 0) >= 0;
    if (!set || sws_init_context(scaler, nullptr, nullptr) < 0) {
        sws_freeContext(scaler);
        return nullptr;
    }
    return scaler;
}

// Whether `frame` is converted a field at a time: in an interlaced frame
// whose chroma has fewer rows than its luma, each chroma row belongs to one
// field, and interpolating between rows would mix the two fields' colours.
// (Field heights of odd chroma rows have no whole chroma rows of their own:
// those frames are converted whole.)
bool byFields(const AVFrame& frame) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    return frame.interlaced_frame != 0 && d != nullptr && d->log2_chroma_h > 0 && frame.height % 4 == 0;
}

// One field of `frame` (0 the top one) as a frame of its own: every other
// row, sharing the frame's buffers.
FrameHandle fieldOf(const AVFrame& frame, int field) {
    FrameHandle view = newFrame();
    if (av_frame_ref(view.get(), &frame) < 0)
        throw std::bad_alloc();
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && view->data[plane] != nullptr; ++plane) {
        view->data[plane] += ptrdiff_t(field) * view->linesize[plane];
        view->linesize[plane] *= 2;
    }
    view->height = frame.height / 2;
    view->interlaced_frame = 0;
    return view;
}

// `convert` from each field of `from` into the same field of `to`.
template <typename Convert>
void eachField(const AVFrame& from, const AVFrame& to, Convert convert) {
    for (int field = 0; field < 2; ++field) {
        const FrameHandle source = fieldOf(from, field), target = fieldOf(to, field);
        convert(*source, *target);
    }
}

} // namespace

const int* swscaleCoefficients(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_BT709:
        return sws_getCoefficients(SWS_CS_ITU709);
    case AVCOL_SPC_FCC:
        return sws_getCoefficients(SWS_CS_FCC);
    case AVCOL_SPC_SMPTE240M:
        return sws_getCoefficients(SWS_CS_SMPTE240M);
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return sws_getCoefficients(SWS_CS_BT2020);
    default:
        return sws_getCoefficients(SWS_CS_ITU601);
    }
}

int conversionWorkers(ConversionWay way, int width, int height) {
    // A 1080p frame takes one thread 15-21 ms into bgr24 and 3.5 ms back:
    // enough workers to keep ahead of the encoder, more for larger frames
    // (which take longer), and no more, since a worker's frame waits for its
    // turn in memory.
    const uint64_t area = uint64_t(width > 0 ? width : 1) * uint64_t(height > 0 ? height : 1);
    const uint64_t sizes = std::max<uint64_t>(1, (area + 1920 * 1080 - 1) / (1920 * 1080));
    const uint64_t wanted = (way == ConversionWay::ToPacked ? 4 : 2) * sizes;
    return int(std::min<uint64_t>({wanted, 8, std::max(1u, std::thread::hardware_concurrency())}));
}

SwsContext* PackedConverter::scalerFor(Scaler& scaler, int width, int height, AVPixelFormat from, AVPixelFormat to,
                                       AVColorSpace space, bool fullRange, int threads) {
    if (scaler.context && scaler.width == width && scaler.height == height && scaler.from == from && scaler.to == to &&
        scaler.space == space && scaler.fullRange == fullRange)
        return scaler.context.get();
    scaler.context.reset(newScaler(width, height, from, to, threads));
    if (!scaler.context)
        return nullptr;
    scaler.width = width;
    scaler.height = height;
    scaler.from = from;
    scaler.to = to;
    scaler.space = space;
    scaler.fullRange = fullRange;
    // The packed side is always full range; the other keeps its matrix and range.
    const bool fromRgb = isRgb(from), toRgb = isRgb(to);
    if (!fromRgb || !toRgb) {
        const int* matrix = swscaleCoefficients(space);
        sws_setColorspaceDetails(scaler.context.get(), matrix, fromRgb ? 1 : (fullRange ? 1 : 0), matrix,
                                 toRgb ? 1 : (fullRange ? 1 : 0), 0, 1 << 16, 1 << 16);
    }
    return scaler.context.get();
}

void PackedConverter::toPacked(const AVFrame& frame, AVPixelFormat packed, uint8_t* out, const char* subject) {
    const FrameHandle target = lentFrame(out, frame.width, frame.height, packed);
    if (byFields(frame))
        eachField(frame, *target, [&](const AVFrame& from, AVFrame& to) { convertToPacked(from, to, subject); });
    else
        convertToPacked(frame, *target, subject);
}

void PackedConverter::convertToPacked(const AVFrame& frame, AVFrame& target, const char* subject) {
    const AVPixelFormat from = AVPixelFormat(frame.format), packed = AVPixelFormat(target.format);
    SwsContext* scaler =
        scalerFor(toPacked_, frame.width, frame.height, from, packed, frame.colorspace, isFullRange(frame), threads_);
    if (scaler == nullptr)
        failAt(Stage::Decode, subject, std::string("frames of ") + av_get_pix_fmt_name(from) + " cannot be converted");
    checkAv(sws_scale_frame(scaler, &target, &frame), Stage::Decode, subject, "a frame cannot be converted");
}

void PackedConverter::fromPacked(const uint8_t* in, AVPixelFormat packed, AVFrame& frame, const char* subject) {
    const FrameHandle source = lentFrame(in, frame.width, frame.height, packed);
    if (byFields(frame))
        eachField(*source, frame, [&](const AVFrame& from, AVFrame& to) { convertFromPacked(from, to, subject); });
    else
        convertFromPacked(*source, frame, subject);
}

void PackedConverter::convertFromPacked(const AVFrame& source, AVFrame& frame, const char* subject) {
    const AVPixelFormat to = AVPixelFormat(frame.format), packed = AVPixelFormat(source.format);
    SwsContext* scaler =
        scalerFor(fromPacked_, frame.width, frame.height, packed, to, frame.colorspace, isFullRange(frame), threads_);
    if (scaler == nullptr)
        failAt(Stage::Encode, subject, std::string("frames cannot be converted to ") + av_get_pix_fmt_name(to));
    checkAv(sws_scale_frame(scaler, &frame, &source), Stage::Encode, subject, "a frame cannot be converted");
}
