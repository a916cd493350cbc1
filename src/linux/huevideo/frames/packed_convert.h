// Frames between the codecs' pixel formats and the packed frames the filter
// takes (bgr24, or bgra with alpha), with the colour matrix and range the
// frame is tagged with, so that BT.709 and full-range pictures keep their
// colours both ways.
#pragma once
#include <cstdint>

#include "linux/huevideo/job/av_handles.h"

class PackedConverter {
public:
    // `threads`: swscale's slice threads for each conversion (1: all on the
    // calling thread). The conversions are exact whatever the count.
    explicit PackedConverter(int threads = 1) : threads_(threads < 1 ? 1 : threads) {}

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
    // The scaler for the conversion, or null if swscale has none.
    static SwsContext* scalerFor(Scaler& scaler, int width, int height, AVPixelFormat from, AVPixelFormat to,
                                 AVColorSpace space, bool fullRange, int threads);

    int threads_;
    Scaler toPacked_, fromPacked_;
};

enum class ConversionWay { ToPacked, FromPacked };

// The number of workers a video job gives a conversion of frames of
// `width` x `height`, each converting whole frames on its own thread.
int conversionWorkers(ConversionWay way, int width, int height);

// The matrix coefficients swscale uses for a tagged colour space (BT.601 for
// untagged frames, as the decoders and players assume).
const int* swscaleCoefficients(AVColorSpace space);
