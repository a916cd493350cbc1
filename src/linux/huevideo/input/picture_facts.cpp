#include "linux/huevideo/input/picture_facts.h"

#include <cstring>

namespace {

// One kind of HDR metadata: the stream's where the container holds it,
// else the first frame's (HEVC and AV1 carry it in the bitstream).
template <typename Metadata>
bool takeSideData(const AVStream& stream, AVPacketSideDataType inStream, const AVFrame* frame,
                  AVFrameSideDataType inFrame, Metadata& metadata) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, inStream, &size);
    if (data != nullptr && size >= sizeof(Metadata)) {
        std::memcpy(&metadata, data, sizeof(Metadata));
        return true;
    }
    if (frame != nullptr)
        if (const AVFrameSideData* side = av_frame_get_side_data(frame, inFrame);
            side && side->size >= sizeof(Metadata)) {
            std::memcpy(&metadata, side->data, sizeof(Metadata));
            return true;
        }
    return false;
}

void takeHdrMetadata(const AVStream& stream, const AVFrame* frame, PictureFacts& facts) {
    facts.hasMasteringDisplay = takeSideData(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, frame,
                                             AV_FRAME_DATA_MASTERING_DISPLAY_METADATA, facts.masteringDisplay);
    facts.hasContentLight = takeSideData(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, frame,
                                         AV_FRAME_DATA_CONTENT_LIGHT_LEVEL, facts.contentLight);
}

} // namespace

PictureFacts pictureFactsOf(const AVStream& stream, const AVFrame* first) {
    PictureFacts facts;
    if (first != nullptr) {
        facts.interlaced = first->interlaced_frame != 0;
        facts.topFieldFirst = first->top_field_first != 0;
    }
    takeHdrMetadata(stream, first, facts);
    facts.chromaSiting = first != nullptr && first->chroma_location != AVCHROMA_LOC_UNSPECIFIED
                             ? first->chroma_location
                             : streamChromaSiting(*stream.codecpar);
    return facts;
}

AVChromaLocation codecChromaSiting(AVCodecID codec) {
    switch (codec) {
    case AV_CODEC_ID_MJPEG:
    case AV_CODEC_ID_JPEGLS:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_THEORA:
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_WEBP:
        return AVCHROMA_LOC_CENTER;
    default:
        return AVCHROMA_LOC_LEFT;
    }
}

AVChromaLocation streamChromaSiting(const AVCodecParameters& stream) {
    return stream.chroma_location != AVCHROMA_LOC_UNSPECIFIED ? stream.chroma_location
                                                              : codecChromaSiting(stream.codec_id);
}
