#include "linux/huevideo/frames/packed_convert.h"

#include <algorithm>
#include <stdexcept>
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

// The formats swscale converts to and from the packed pixels itself, since
// zimg reads and writes neither: palettes, RGB of 8 bits or fewer in any
// packing (a reordering of samples, exact), and grey (of which zimg makes no
// colour). Every other format zimg converts, directly or from the planar
// one it takes nearest to it (zimgPlanarFor).
bool movedBySwscale(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    if (d == nullptr)
        return true;
    if ((d->flags & AV_PIX_FMT_FLAG_PAL) != 0)
        return true;
    const int colours = d->nb_components - ((d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0 ? 1 : 0);
    if (colours == 1)
        return true;
    if ((d->flags & AV_PIX_FMT_FLAG_RGB) == 0)
        return false;
    for (int c = 0; c < d->nb_components; ++c)
        if (d->comp[c].depth > 8)
            return false;
    return true;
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

int conversionWorkers(ConversionWay, int width, int height) {
    // A 1080p 4:2:0 frame takes one thread 1.7 ms each way, a 4K one 8 to
    // 10: one worker keeps far ahead of the encoder up to 1080p, two above,
    // and no more, since every worker's thread and its waits cost processor
    // time that the encoder, on a busy machine, goes without.
    const uint64_t area = uint64_t(width > 0 ? width : 1) * uint64_t(height > 0 ? height : 1);
    const int wanted = area > uint64_t(1920) * 1080 ? 2 : 1;
    return std::min<int>(wanted, int(std::max(1u, std::thread::hardware_concurrency())));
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
    const AVPixelFormat format = AVPixelFormat(frame.format);
    if (zimgTakes(format))
        return zimgToPacked(frame, packed, out, subject);
    if (!movedBySwscale(format)) {
        const AVPixelFormat planar = zimgPlanarFor(format);
        if (planar != AV_PIX_FMT_NONE) {
            AVFrame& planes = planarLike(frame, planar, subject);
            if (byFields(frame))
                eachField(frame, planes, [&](const AVFrame& from, AVFrame& to) {
                    rearrange(toPacked_, from, to, Stage::Decode, subject);
                });
            else
                rearrange(toPacked_, frame, planes, Stage::Decode, subject);
            return zimgToPacked(planes, packed, out, subject);
        }
    }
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
    const AVPixelFormat format = AVPixelFormat(frame.format);
    if (zimgTakes(format))
        return zimgFromPacked(in, packed, frame, subject);
    if (!movedBySwscale(format)) {
        const AVPixelFormat planar = zimgPlanarFor(format);
        if (planar != AV_PIX_FMT_NONE) {
            AVFrame& planes = planarLike(frame, planar, subject);
            zimgFromPacked(in, packed, planes, subject);
            if (byFields(frame))
                eachField(planes, frame, [&](const AVFrame& from, AVFrame& to) {
                    rearrange(fromPacked_, from, to, Stage::Encode, subject);
                });
            else
                rearrange(fromPacked_, planes, frame, Stage::Encode, subject);
            return;
        }
    }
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

namespace {

PlaneFormat planeFormatOf(const AVFrame& frame, AVChromaLocation siting, int field) {
    PlaneFormat f;
    f.format = AVPixelFormat(frame.format);
    f.width = frame.width;
    f.height = field == 0 ? frame.height : frame.height / 2;
    f.matrix = frame.colorspace;
    f.fullRange = isFullRange(frame);
    f.siting = frame.chroma_location != AVCHROMA_LOC_UNSPECIFIED ? frame.chroma_location : siting;
    f.field = field;
    return f;
}

// The frame's planes, or those of one of its fields (1 the top one).
PlaneView planesOf(const AVFrame& frame, int field) {
    PlaneView view;
    for (int p = 0; p < 4; ++p) {
        if (frame.data[p] == nullptr)
            continue;
        view.data[p] = frame.data[p] + (field == 2 ? ptrdiff_t(frame.linesize[p]) : 0);
        view.stride[p] = ptrdiff_t(frame.linesize[p]) * (field == 0 ? 1 : 2);
    }
    return view;
}

} // namespace

void PackedConverter::zimgToPacked(const AVFrame& frame, AVPixelFormat packed, uint8_t* out, const char* subject) {
    const ptrdiff_t stride = ptrdiff_t(frame.width) * bytesPerPixel(packed);
    try {
        if (!byFields(frame))
            return zimg_.toPacked(planeFormatOf(frame, choices_.siting, 0), planesOf(frame, 0), packed, out, stride,
                                  choices_.dither);
        for (int field = 1; field <= 2; ++field)
            zimg_.toPacked(planeFormatOf(frame, choices_.siting, field), planesOf(frame, field), packed,
                           out + (field == 2 ? stride : 0), stride * 2, choices_.dither);
    } catch (const std::runtime_error& e) {
        failAt(Stage::Decode, subject, std::string("a frame cannot be converted (") + e.what() + ")");
    }
}

void PackedConverter::zimgFromPacked(const uint8_t* in, AVPixelFormat packed, AVFrame& frame, const char* subject) {
    const ptrdiff_t stride = ptrdiff_t(frame.width) * bytesPerPixel(packed);
    try {
        if (!byFields(frame))
            return zimg_.fromPacked(in, stride, packed, planeFormatOf(frame, choices_.siting, 0), planesOf(frame, 0));
        for (int field = 1; field <= 2; ++field)
            zimg_.fromPacked(in + (field == 2 ? stride : 0), stride * 2, packed,
                             planeFormatOf(frame, choices_.siting, field), planesOf(frame, field));
    } catch (const std::runtime_error& e) {
        failAt(Stage::Encode, subject, std::string("a frame cannot be converted (") + e.what() + ")");
    }
}

AVFrame& PackedConverter::planarLike(const AVFrame& like, AVPixelFormat format, const char* subject) {
    if (!planar_ || planar_->format != format || planar_->width != like.width || planar_->height != like.height) {
        planar_ = newFrame();
        planar_->format = format;
        planar_->width = like.width;
        planar_->height = like.height;
        checkAv(av_frame_get_buffer(planar_.get(), 0), Stage::Decode, subject, "no memory for a frame");
    }
    planar_->colorspace = like.colorspace;
    planar_->color_range = like.color_range;
    planar_->chroma_location = like.chroma_location;
    planar_->interlaced_frame = like.interlaced_frame;
    planar_->top_field_first = like.top_field_first;
    return *planar_;
}

void PackedConverter::rearrange(Scaler& scaler, const AVFrame& from, AVFrame& to, Stage stage, const char* subject) {
    const AVPixelFormat source = AVPixelFormat(from.format), target = AVPixelFormat(to.format);
    SwsContext* context =
        scalerFor(scaler, from.width, from.height, source, target, from.colorspace, isFullRange(from), threads_);
    if (context == nullptr)
        failAt(stage, subject,
               std::string("frames of ") + av_get_pix_fmt_name(source) + " cannot be converted to " +
                   av_get_pix_fmt_name(target));
    checkAv(sws_scale_frame(context, &to, &from), stage, subject, "a frame cannot be converted");
}

AVPixelFormat zimgPlanarFor(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (d == nullptr || (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)) != 0)
        return AV_PIX_FMT_NONE;
    const bool rgb = (d->flags & AV_PIX_FMT_FLAG_RGB) != 0, alpha = (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    int depth = 0;
    for (int c = 0; c < d->nb_components; ++c)
        depth = std::max(depth, d->comp[c].depth);
    AVPixelFormat best = AV_PIX_FMT_NONE;
    int bestDepth = 0;
    for (const AVPixFmtDescriptor* o = av_pix_fmt_desc_next(nullptr); o != nullptr; o = av_pix_fmt_desc_next(o)) {
        const AVPixelFormat candidate = av_pix_fmt_desc_get_id(o);
        if (!zimgTakes(candidate) || ((o->flags & AV_PIX_FMT_FLAG_RGB) != 0) != rgb ||
            ((o->flags & AV_PIX_FMT_FLAG_ALPHA) != 0) != alpha || o->log2_chroma_w != d->log2_chroma_w ||
            o->log2_chroma_h != d->log2_chroma_h || o->comp[0].depth < std::max(depth, 8))
            continue;
        // The shallowest that holds every bit.
        if (best == AV_PIX_FMT_NONE || o->comp[0].depth < bestDepth) {
            best = candidate;
            bestDepth = o->comp[0].depth;
        }
    }
    return best;
}

bool convertedByZimg(AVPixelFormat format) {
    return zimgTakes(format) || (!movedBySwscale(format) && zimgPlanarFor(format) != AV_PIX_FMT_NONE);
}
