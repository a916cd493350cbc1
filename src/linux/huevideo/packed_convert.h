// Frames between the codecs' pixel formats and the packed frames the filter
// takes (bgr24, or bgra with alpha), with the colour matrix and range the
// frame is tagged with, so that BT.709 and full-range pictures keep their
// colours both ways.
#pragma once
#include <cstdint>

#include "linux/huevideo/av_handles.h"

class PackedConverter {
public:
    // A decoded frame into packed `packed` pixels (top row first, no padding).
    // `subject` names the input in messages.
    void toPacked(const AVFrame& frame, AVPixelFormat packed, uint8_t* out, const char* subject);
    // Packed pixels of frame's size into `frame`, whose format, size and
    // colour tags are set and whose buffers are allocated.
    void fromPacked(const uint8_t* in, AVPixelFormat packed, AVFrame& frame, const char* subject);

private:
    ScaleHandle toPacked_, fromPacked_;
};

// The matrix coefficients swscale uses for a tagged colour space (BT.601 for
// untagged frames, as the decoders and players assume).
const int* swscaleCoefficients(AVColorSpace space);
