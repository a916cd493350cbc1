#include "linux/huevideo/picture_facts.h"

#include <cstring>

namespace {

// The stream's HDR metadata where the container holds it, else the first
// frame's (HEVC and AV1 carry it in the bitstream).
void takeHdrMetadata(const AVStream& stream, const AVFrame* frame, PictureFacts& facts) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
    if (data != nullptr && size >= sizeof(AVMasteringDisplayMetadata)) {
        std::memcpy(&facts.masteringDisplay, data, sizeof(AVMasteringDisplayMetadata));
        facts.hasMasteringDisplay = true;
    } else if (frame != nullptr) {
        if (const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
            std::memcpy(&facts.masteringDisplay, side->data, sizeof(AVMasteringDisplayMetadata));
            facts.hasMasteringDisplay = true;
        }
    }
    data = av_stream_get_side_data(&stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
    if (data != nullptr && size >= sizeof(AVContentLightMetadata)) {
        std::memcpy(&facts.contentLight, data, sizeof(AVContentLightMetadata));
        facts.hasContentLight = true;
    } else if (frame != nullptr) {
        if (const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
            std::memcpy(&facts.contentLight, side->data, sizeof(AVContentLightMetadata));
            facts.hasContentLight = true;
        }
    }
}

} // namespace

PictureFacts pictureFactsOf(const AVStream& stream, const AVFrame* first) {
    PictureFacts facts;
    if (first != nullptr) {
        facts.interlaced = first->interlaced_frame != 0;
        facts.topFieldFirst = first->top_field_first != 0;
    }
    takeHdrMetadata(stream, first, facts);
    return facts;
}
