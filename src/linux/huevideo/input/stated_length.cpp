#include "linux/huevideo/input/stated_length.h"

#include <cmath>
#include <cstdio>

namespace {

double parseClock(const char* text) {
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(text, "%d:%d:%lf", &hours, &minutes, &seconds) != 3)
        return -1;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

} // namespace

double statedSeconds(const AVFormatContext& media, int stream) {
    const AVStream& s = *media.streams[stream];
    if (s.duration != AV_NOPTS_VALUE && s.duration > 0)
        return double(s.duration) * av_q2d(s.time_base);
    if (const AVDictionaryEntry* tag = av_dict_get(s.metadata, "DURATION", nullptr, 0)) {
        const double seconds = parseClock(tag->value);
        if (seconds >= 0)
            return seconds;
    }
    if (media.nb_streams == 1 && media.duration != AV_NOPTS_VALUE && media.duration > 0)
        return double(media.duration) / AV_TIME_BASE;
    return -1;
}

uint64_t statedFrames(const AVFormatContext& media, int stream, AVRational frameRate) {
    const AVStream& s = *media.streams[stream];
    if (s.nb_frames > 0)
        return uint64_t(s.nb_frames);
    const double seconds = statedSeconds(media, stream);
    if (seconds <= 0 || frameRate.num <= 0 || frameRate.den <= 0)
        return 0;
    return uint64_t(std::llround(seconds * av_q2d(frameRate)));
}
