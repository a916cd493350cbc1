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
};

// The facts of `stream` and its first decoded frame (null: none), alpha
// aside: its fields, and its HDR metadata where the container holds it,
// else the frame's (HEVC and AV1 carry it in the bitstream).
PictureFacts pictureFactsOf(const AVStream& stream, const AVFrame* first);
