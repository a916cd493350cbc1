/*
 * Decodes one stream of a clip from start to end, then puts into words how far the result falls
 * short of what the container claims. surveyClip takes the stated length first, then feeds packets
 * to the decoder, whose frames reach one lambda that counts them, gathers picture facts and widens
 * the time span. The helpers read HDR side data, test pixels for real transparency and convert
 * clock texts. describeLoss works on the finished ClipSurvey alone, so it needs the pass to have
 * run.
 */
#include "linux/huevideo/clip_survey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// A cheap test of the format alone, so that surveyClip scans pixels only where transparency is
// possible. Palette formats count because their colour entries carry an alpha byte.
bool hasAlpha(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d != nullptr && (d->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) != 0;
}

// The stream's HDR metadata where the container holds it, else the first
// frame's (HEVC and AV1 carry it in the bitstream).
void takeHdrMetadata(const AVStream& stream, const AVFrame* frame, PictureFacts& facts) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
    // The size is checked before the copy, so a block shorter than the struct is passed over and
    // the frame is asked instead. Each of the two kinds of metadata falls back on its own.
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

// Reads hours:minutes:seconds with a fraction, so "00:01:02.5" gives 62.5. Text without all three
// fields gives -1, which statedSeconds takes as no length.
double parseClock(const char* text) {
    int hours = 0, minutes = 0;
    double seconds = 0;
    if (std::sscanf(text, "%d:%d:%lf", &hours, &minutes, &seconds) != 3)
        return -1;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

std::string clockText(double seconds) {
    char text[32];
    const int whole = int(seconds);
    // For 3725.5 this takes 1 hour, 62 % 60 = 2 minutes and 3725.5 - 62 * 60 = 5.5 seconds, giving
    // "01:02:05.500". The seconds' width of 6 counts the point and three decimals.
    std::snprintf(text, sizeof text, "%02d:%02d:%06.3f", whole / 3600, whole / 60 % 60, seconds - (whole / 60) * 60.0);
    return text;
}

} // namespace

bool usesAlpha(const AVFrame& frame) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (d == nullptr)
        return false;
    if (d->flags & AV_PIX_FMT_FLAG_PAL) {
        // Plane 1 holds the palette as 32-bit entries with alpha in the top byte, and plane 0
        // holds one index per pixel. Entries are looked up through the pixels, so a transparent
        // entry that no pixel uses does not count.
        const uint32_t* palette = reinterpret_cast<const uint32_t*>(frame.data[1]);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if ((palette[frame.data[0][y * frame.linesize[0] + x]] >> 24) != 0xff)
                    return true;
        return false;
    }
    if (!(d->flags & AV_PIX_FMT_FLAG_ALPHA) || d->nb_components < 4)
        return false;
    const AVComponentDescriptor& a = d->comp[3];
    // The largest value the alpha component can hold: 255 at 8 bits, 1023 at 10.
    const unsigned opaque = (1u << a.depth) - 1;
    const bool wide = a.depth > 8, bigEndian = (d->flags & AV_PIX_FMT_FLAG_BE) != 0;
    for (int y = 0; y < frame.height; ++y) {
        // Offset and step are in bytes: with alpha at offset 3 and a step of 4, pixel 2 has its
        // alpha at byte 11 of the row. The row length comes from linesize, as rows may be padded.
        const uint8_t* row = frame.data[a.plane] + ptrdiff_t(y) * frame.linesize[a.plane] + a.offset;
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* at = row + ptrdiff_t(x) * a.step;
            const unsigned value = wide ? (bigEndian ? (at[0] << 8 | at[1]) : (at[1] << 8 | at[0])) : at[0];
            // The shift drops bits below the sample and the mask those above it, so that padding
            // cannot make an opaque pixel look transparent.
            if (((value >> a.shift) & opaque) != opaque)
                return true;
        }
    }
    return false;
}

double statedSeconds(const AVFormatContext& media, int stream) {
    const AVStream& s = *media.streams[stream];
    if (s.duration != AV_NOPTS_VALUE && s.duration > 0)
        return double(s.duration) * av_q2d(s.time_base);
    if (const AVDictionaryEntry* tag = av_dict_get(s.metadata, "DURATION", nullptr, 0)) {
        const double seconds = parseClock(tag->value);
        // A tag that cannot be parsed falls through to the file's own length.
        if (seconds >= 0)
            return seconds;
    }
    if (media.nb_streams == 1 && media.duration != AV_NOPTS_VALUE && media.duration > 0)
        return double(media.duration) / AV_TIME_BASE;
    return -1;
}

ClipSurvey surveyClip(const std::string& path, int stream, const std::function<void(const AVFrame&)>& each) {
    InputHandle media = openMedia(path);
    for (unsigned i = 0; i < media->nb_streams; ++i)
        media->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream& video = *media->streams[stream];
    ClipSurvey survey;
    survey.statedSeconds = statedSeconds(*media, stream);
    CodecHandle decoder = openDecoder(video, path);
    PacketHandle packet = newPacket();
    FrameHandle frame = newFrame();
    int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE;
    // Runs once for every frame decodePacket hands over, both in the read loop and in the final
    // drain.
    const auto look = [&](AVFrame& f) {
        if (each)
            each(f);
        if (survey.frames++ == 0) {
            survey.facts.interlaced = f.interlaced_frame != 0;
            survey.facts.topFieldFirst = f.top_field_first != 0;
            takeHdrMetadata(video, &f, survey.facts);
        }
        // The scan stops for good at the first frame with a pixel that is not opaque; until then
        // each frame of an alpha format is scanned.
        if (!survey.facts.alpha && hasAlpha(AVPixelFormat(f.format)))
            survey.facts.alpha = usesAlpha(f);
        const int64_t pts = f.best_effort_timestamp;
        // A frame without a timestamp is still counted but cannot widen the span.
        if (pts == AV_NOPTS_VALUE)
            return;
        // Smallest start and largest end are kept, so the span does not depend on the order of the
        // frames. Frames at 0, 1 and 2, each lasting 1 in a time base of 1/25, give 3 / 25 = 0.12
        // s.
        if (first == AV_NOPTS_VALUE || pts < first)
            first = pts;
        if (end == AV_NOPTS_VALUE || pts + f.pkt_duration > end)
            end = pts + std::max<int64_t>(f.pkt_duration, 0);
    };
    while (readPacket(*media, *packet, path, &survey.damage)) {
        if (packet->stream_index == stream)
            decodePacket(*decoder, packet.get(), *frame, look, path, &survey.damage);
        av_packet_unref(packet.get());
    }
    // The null packet marks the end of input, so that frames the decoder still holds back are
    // counted too.
    decodePacket(*decoder, nullptr, *frame, look, path, &survey.damage);
    // Without a frame the lambda never ran, so the container's metadata is taken here.
    if (survey.frames == 0)
        takeHdrMetadata(video, nullptr, survey.facts);
    if (first != AV_NOPTS_VALUE)
        survey.decodedSeconds = double(end - first) * av_q2d(video.time_base);
    return survey;
}

std::string describeLoss(const ClipSurvey& survey, double frameRate) {
    const InputDamage& d = survey.damage;
    // Short by more than two frames' time (a last frame's duration may be
    // unknown, and containers round).
    const double slack = frameRate > 0 ? 2.0 / frameRate : 0.1;
    // At 25 frames a second the slack is 0.08 s, so a clip stated as 3 s counts as short below
    // 2.92 s. Where no length is stated, only counted damage can report a loss.
    const bool short_ = survey.statedSeconds > 0 && survey.decodedSeconds < survey.statedSeconds - slack;
    if (!d.any() && !short_)
        return "";
    std::string words = std::to_string(survey.frames) + " frames could be read";
    if (survey.statedSeconds > 0) {
        words += ", " + clockText(survey.decodedSeconds) + " of the " + clockText(survey.statedSeconds) + " it states";
        if (frameRate > 0)
            words += " (about " + std::to_string(std::lround(survey.statedSeconds * frameRate)) + " frames)";
    }
    if (d.badPackets != 0)
        words += "; " + std::to_string(d.badPackets) + " damaged packet" + (d.badPackets == 1 ? "" : "s");
    if (d.badFrames != 0)
        words +=
            "; " + std::to_string(d.badFrames) + " frame" + (d.badFrames == 1 ? "" : "s") + " with concealed damage";
    if (d.readStopped)
        words += "; reading stopped (" + d.readError + ")";
    return words;
}
