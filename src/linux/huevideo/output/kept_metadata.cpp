#include "linux/huevideo/output/kept_metadata.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "linux/huevideo/job/notes.h"

extern "C" {
#include <libavutil/display.h>
}

namespace {

const AVPacketSideDataType kPictureSideData[] = {AV_PKT_DATA_DISPLAYMATRIX, AV_PKT_DATA_STEREO3D,
                                                 AV_PKT_DATA_SPHERICAL};

// False where there is no memory for it.
bool addStreamSideData(AVStream& stream, AVPacketSideDataType type, const void* data, size_t size) {
    uint8_t* copy = av_stream_new_side_data(&stream, type, size);
    if (copy == nullptr)
        return false;
    std::memcpy(copy, data, size);
    return true;
}

std::string lowerCase(const char* text) {
    std::string lower = text != nullptr ? text : "side data";
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

} // namespace

void carryPictureFacts(const AVStream& input, const PictureFacts& facts, AVStream& output, const std::string& name) {
    std::vector<std::string> lost;
    if (av_dict_copy(&output.metadata, input.metadata, 0) < 0)
        lost.push_back("tags");
    av_dict_set(&output.metadata, "encoder", nullptr, 0);
    output.disposition = input.disposition;
    output.sample_aspect_ratio = input.sample_aspect_ratio;
    const auto add = [&](AVPacketSideDataType type, const void* data, size_t size) {
        if (!addStreamSideData(output, type, data, size))
            lost.push_back(lowerCase(av_packet_side_data_name(type)));
    };
    for (AVPacketSideDataType type : kPictureSideData) {
        size_t size = 0;
        const uint8_t* data = av_stream_get_side_data(&input, type, &size);
        if (data != nullptr)
            add(type, data, size);
    }
    if (facts.hasMasteringDisplay)
        add(AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &facts.masteringDisplay, sizeof facts.masteringDisplay);
    if (facts.hasContentLight)
        add(AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &facts.contentLight, sizeof facts.contentLight);
    if (!lost.empty())
        warn(name + ": the video's " + listed(lost) + " could not be kept (out of memory)");
}

void copyTagsAndChapters(const AVFormatContext& input, AVFormatContext& output, const std::string& name) {
    std::vector<std::string> lost;
    if (av_dict_copy(&output.metadata, input.metadata, 0) < 0)
        lost.push_back("the file's tags");
    av_dict_set(&output.metadata, "encoder", nullptr, 0);
    unsigned tagsLost = 0;
    if (input.nb_chapters != 0)
        output.chapters = static_cast<AVChapter**>(av_calloc(input.nb_chapters, sizeof(AVChapter*)));
    for (unsigned i = 0; output.chapters != nullptr && i < input.nb_chapters; ++i) {
        AVChapter* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (chapter == nullptr)
            break;
        const AVChapter& from = *input.chapters[i];
        chapter->id = from.id;
        chapter->time_base = from.time_base;
        chapter->start = from.start;
        chapter->end = from.end;
        if (av_dict_copy(&chapter->metadata, from.metadata, 0) < 0)
            ++tagsLost;
        output.chapters[output.nb_chapters++] = chapter;
    }
    if (tagsLost != 0)
        lost.push_back("the tags of " + std::to_string(tagsLost) + " of its chapters");
    if (output.nb_chapters < input.nb_chapters)
        lost.push_back(std::to_string(input.nb_chapters - output.nb_chapters) + " of its " +
                       std::to_string(input.nb_chapters) + " chapters");
    if (!lost.empty())
        warn(name + ": " + listed(lost) + " could not be kept (out of memory)");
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
