// The encoder of the filtered pictures: H.264 (libx264) where the container
// takes it, else the container's own video codec, in a pixel format near the
// input's that fits the picture's size (odd sizes are kept, not padded), with
// the input's colour tags, aspect ratio, field order, HDR metadata and time
// base. Pictures with alpha get a codec of the container that keeps it.
#pragma once
#include <string>

#include "linux/huevideo/input/picture_facts.h"
#include "linux/huevideo/job/av_handles.h"

struct VideoEncoderChoice {
    const AVCodec* codec = nullptr;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    bool keepsAlpha = false; // the codec and format carry the picture's alpha
};

// A failure at "encode" naming `output` when no encoder fits. With `alpha`,
// a codec the container keeps alpha in where there is one (keepsAlpha says
// whether there was).
VideoEncoderChoice chooseVideoEncoder(const AVOutputFormat& format, const AVCodecParameters& input, bool alpha,
                                      int quality, const std::string& output);

// The matrix the output is coded and tagged with: RGB formats are GBR; a
// YUV output of RGB-coded input takes the matrix of its primaries (BT.709,
// or BT.601 below 720 lines where they are not known), never GBR.
AVColorSpace outputColourSpace(const AVCodecParameters& input, AVPixelFormat output);

// The field order the output is coded with: the stream's, or the decoded
// frames' where the stream does not say.
AVFieldOrder outputFieldOrder(const AVCodecParameters& input, const PictureFacts& facts);

// x264's own word for the field shown first in `order` ("tff=1" where the
// top one is, as TT and TB; "bff=1" for BB and BT), or null for frames.
const char* x264FieldOrder(AVFieldOrder order);

// Opened for `input`'s pictures at `quality` (constant quality where the
// encoder has it; 0 is lossless at every bit depth).
CodecHandle openVideoEncoder(const VideoEncoderChoice& choice, const AVStream& input, const PictureFacts& facts,
                             AVRational frameRate, int quality, bool globalHeader, const std::string& output);
