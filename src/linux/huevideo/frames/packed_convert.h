// Frames between the codecs' pixel formats and the packed frames the filter
// takes (bgr24, or bgra with alpha), with the colour matrix, range and
// chroma siting the frame is coded with, so that BT.709, full-range and
// left-sited pictures keep their colours both ways. zimg makes every
// conversion with colour arithmetic in it; swscale only moves samples where
// zimg cannot read or write them (see packed_convert.cpp).
#pragma once
#include <cstdint>

#include "linux/huevideo/frames/zimg_convert.h"
#include "linux/huevideo/job/av_handles.h"
#include "linux/huevideo/job/job_failure.h"

// What the conversions take where a frame does not say.
struct ConversionChoices {
    AVChromaLocation siting = AVCHROMA_LOC_LEFT; // a frame without a siting tag
    Dither dither = Dither::Ordered;             // frames deeper than 8 bits
};

class PackedConverter {
public:
    // `threads`: swscale's slice threads for each of its conversions (1: all
    // on the calling thread). The conversions are exact whatever the count.
    explicit PackedConverter(int threads = 1, ConversionChoices choices = {})
        : threads_(threads < 1 ? 1 : threads), choices_(choices) {}

    // A decoded frame into packed `packed` pixels (top row first, no padding).
    // `subject` names the input in messages. An interlaced frame of 4:2:0
    // (or other chroma of fewer rows) is converted a field at a time, both
    // ways.
    void toPacked(const AVFrame& frame, AVPixelFormat packed, uint8_t* out, const char* subject);
    // Packed pixels of frame's size into `frame`, whose format, size and
    // colour tags are set and whose buffers are allocated.
    void fromPacked(const uint8_t* in, AVPixelFormat packed, AVFrame& frame, const char* subject);

private:
    // A scaler for one conversion, made again only when the conversion changes.
    struct Scaler {
        ScaleHandle context;
        int width = 0, height = 0;
        AVPixelFormat from = AV_PIX_FMT_NONE, to = AV_PIX_FMT_NONE;
        AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
        bool fullRange = false;
    };
    void convertToPacked(const AVFrame& frame, AVFrame& packed, const char* subject);
    void convertFromPacked(const AVFrame& packed, AVFrame& frame, const char* subject);
    // By zimg: planes it reads (or writes) where they lie.
    void zimgToPacked(const AVFrame& frame, AVPixelFormat packed, uint8_t* out, const char* subject);
    void zimgFromPacked(const uint8_t* in, AVPixelFormat packed, AVFrame& frame, const char* subject);
    // A planar frame zimg takes for a frame of `like`'s size and tags, in
    // `format`: made once, reused while they stay the same.
    AVFrame& planarLike(const AVFrame& like, AVPixelFormat format, const char* subject);
    // Samples moved between two layouts of the same picture by swscale.
    void rearrange(Scaler& scaler, const AVFrame& from, AVFrame& to, Stage stage, const char* subject);
    // The scaler for the conversion, or null if swscale has none.
    static SwsContext* scalerFor(Scaler& scaler, int width, int height, AVPixelFormat from, AVPixelFormat to,
                                 AVColorSpace space, bool fullRange, int threads);

    int threads_;
    ConversionChoices choices_;
    Scaler toPacked_, fromPacked_;
    ZimgConverter zimg_;
    FrameHandle planar_;
};

// Whether zimg converts frames of `format` (directly or from the planar
// format nearest to it), rather than swscale.
bool convertedByZimg(AVPixelFormat format);

// The planar format zimg takes nearest to `format` (the same chroma
// subsampling, depth and alpha), or AV_PIX_FMT_NONE: where the filter's
// frames are converted from and to for formats zimg does not take.
AVPixelFormat zimgPlanarFor(AVPixelFormat format);

enum class ConversionWay { ToPacked, FromPacked };

// The number of workers a video job gives a conversion of frames of
// `width` x `height`, each converting whole frames on its own thread.
int conversionWorkers(ConversionWay way, int width, int height);

// The matrix coefficients swscale uses for a tagged colour space (BT.601 for
// untagged frames, as the decoders and players assume).
const int* swscaleCoefficients(AVColorSpace space);
