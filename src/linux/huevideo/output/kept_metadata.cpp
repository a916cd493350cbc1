#include "linux/huevideo/output/kept_metadata.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
}

namespace {
const AVPacketSideDataType kPictureSideData[] = {AV_PKT_DATA_DISPLAYMATRIX, AV_PKT_DATA_STEREO3D,
                                                 AV_PKT_DATA_SPHERICAL};

void addStreamSideData(AVStream& stream, AVPacketSideDataType type, const void* data, size_t size) {
    uint8_t* copy = av_stream_new_side_data(&stream, type, size);
    if (copy != nullptr)
        std::memcpy(copy, data, size);
}

} // namespace

void carryPictureFacts(const AVStream& input, const PictureFacts& facts, AVStream& output) {
    av_dict_copy(&output.metadata, input.metadata, 0);
    av_dict_set(&output.metadata, "encoder", nullptr, 0);
    output.disposition = input.disposition;
    output.sample_aspect_ratio = input.sample_aspect_ratio;
    for (AVPacketSideDataType type : kPictureSideData) {
        size_t size = 0;
        const uint8_t* data = av_stream_get_side_data(&input, type, &size);
        if (data == nullptr)
            continue;
        addStreamSideData(output, type, data, size);
    }
    if (facts.hasMasteringDisplay)
        addStreamSideData(output, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &facts.masteringDisplay,
                          sizeof facts.masteringDisplay);
    if (facts.hasContentLight)
        addStreamSideData(output, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &facts.contentLight, sizeof facts.contentLight);
}

void copyTagsAndChapters(const AVFormatContext& input, AVFormatContext& output) {
    av_dict_copy(&output.metadata, input.metadata, 0);
    av_dict_set(&output.metadata, "encoder", nullptr, 0);
    if (input.nb_chapters == 0)
        return;
    output.chapters = static_cast<AVChapter**>(av_calloc(input.nb_chapters, sizeof(AVChapter*)));
    if (output.chapters == nullptr)
        return;
    for (unsigned i = 0; i < input.nb_chapters; ++i) {
        AVChapter* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (chapter == nullptr)
            break;
        const AVChapter& from = *input.chapters[i];
        chapter->id = from.id;
        chapter->time_base = from.time_base;
        chapter->start = from.start;
        chapter->end = from.end;
        av_dict_copy(&chapter->metadata, from.metadata, 0);
        output.chapters[output.nb_chapters++] = chapter;
    }
}

std::string rotationLine(const AVStream& input, const AVOutputFormat& format, const std::string& subject,
                         const std::string& name) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(&input, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(int32_t))
        return "";
    // In degrees counter-clockwise, as ffprobe gives it.
    const double rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(rotation) || std::lround(rotation) % 360 == 0)
        return "";
    for (const char* keeps : {"mov", "mp4", "ipod", "ismv", "3gp", "3g2", "f4v", "psp"})
        if (std::strcmp(format.name, keeps) == 0)
            return "";
    const size_t dot = name.find_last_of('.');
    const std::string kind = dot == std::string::npos ? std::string(format.name) : "a " + name.substr(dot) + " file";
    return subject + ": its display rotation (" + std::to_string(std::lround(rotation)) +
           " degrees) is left out, since " + kind +
           " holds none here (.mp4 and .mov keep it): the pictures are stored unturned, as they were";
}
