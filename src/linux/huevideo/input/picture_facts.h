// What a clip's decoded pictures say beyond its stream's parameters: the
// facts the encoder and the muxer are told so that the output keeps them.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
}

struct PictureFacts {
    bool alpha = false; // some pixel less than opaque
    bool interlaced = false, topFieldFirst = true;
    bool hasMasteringDisplay = false, hasContentLight = false;
    AVMasteringDisplayMetadata masteringDisplay = {};
    AVContentLightMetadata contentLight = {};
    // Where the chroma samples lie: the first frame's tag, else the stream's.
    AVChromaLocation chromaSiting = AVCHROMA_LOC_LEFT;
};

// The facts of `stream` and its first decoded frame (null: none), alpha
// aside: its fields, and its HDR metadata where the container holds it,
// else the frame's (HEVC and AV1 carry it in the bitstream).
PictureFacts pictureFactsOf(const AVStream& stream, const AVFrame* first);

// Where `codec`'s chroma samples lie unless a stream says otherwise: left
// (co-sited across, between rows) for H.264, HEVC, MPEG-2, VP9 and most
// video since MPEG-2; centred for JPEG, MJPEG, MPEG-1, Theora and VP8 (WebP).
AVChromaLocation codecChromaSiting(AVCodecID codec);

// The stream's siting tag, else its codec's siting.
AVChromaLocation streamChromaSiting(const AVCodecParameters& stream);
