// What a clip's decoded pictures say beyond its stream's parameters: the
// facts the encoder and the muxer are told so that the output keeps them.
#pragma once

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

struct PictureFacts {
    bool alpha = false; // some pixel less than opaque
    bool interlaced = false, topFieldFirst = true;
    bool hasMasteringDisplay = false, hasContentLight = false;
    AVMasteringDisplayMetadata masteringDisplay = {};
    AVContentLightMetadata contentLight = {};
};
