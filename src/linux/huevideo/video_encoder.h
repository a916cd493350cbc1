// The encoder of the filtered pictures: H.264 (libx264) where the container
// takes it, else the container's own video codec, in a pixel format near the
// input's that fits the picture's size (odd sizes are kept, not padded), with
// the input's colour tags, aspect ratio and time base.
#pragma once
#include <string>

#include "linux/huevideo/av_handles.h"

struct VideoEncoderChoice {
    const AVCodec* codec = nullptr;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
};

// A failure at "encode" naming `output` when no encoder fits.
VideoEncoderChoice chooseVideoEncoder(const AVOutputFormat& format, const AVCodecParameters& input,
                                      const std::string& output);

// Opened for `input`'s pictures at `quality` (constant quality where the
// encoder has it).
CodecHandle openVideoEncoder(const VideoEncoderChoice& choice, const AVStream& input, AVRational frameRate,
                             int quality, bool globalHeader, const std::string& output);
