// What becomes of the streams beside the video in each container, asked of
// libavformat's own muxers: attachments kept where Matroska holds them, a
// timecode track made again by the QuickTime muxers from the video's tag,
// and a true reason wherever one cannot be kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "linux/huevideo/output/media_output.h"
#include "linux/huevideo/output/side_streams.h"

namespace {

struct InputFree {
    void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};

// A demuxed-looking input: a video stream and `kind` beside it.
std::unique_ptr<AVFormatContext, InputFree> inputWith(const char* kind) {
    std::unique_ptr<AVFormatContext, InputFree> input(avformat_alloc_context());
    AVStream* video = avformat_new_stream(input.get(), nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_H264;
    AVStream* side = avformat_new_stream(input.get(), nullptr);
    side->time_base = AVRational{1, 25};
    if (std::strcmp(kind, "font") == 0) {
        // As the Matroska demuxer gives an attached font: its bytes as extradata.
        side->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
        side->codecpar->codec_id = AV_CODEC_ID_TTF;
        static const char bytes[] = "font bytes";
        side->codecpar->extradata = static_cast<uint8_t*>(av_mallocz(sizeof bytes + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(side->codecpar->extradata, bytes, sizeof bytes);
        side->codecpar->extradata_size = sizeof bytes;
        av_dict_set(&side->metadata, "filename", "title.ttf", 0);
        av_dict_set(&side->metadata, "mimetype", "application/x-truetype-font", 0);
    } else {
        // As the QuickTime demuxer gives a tmcd track.
        side->codecpar->codec_type = AVMEDIA_TYPE_DATA;
        side->codecpar->codec_id = AV_CODEC_ID_NONE;
        side->codecpar->codec_tag = MKTAG('t', 'm', 'c', 'd');
        av_dict_set(&side->metadata, "timecode", "01:02:03:04", 0);
    }
    return input;
}

struct Planned {
    std::string say;
    unsigned streams = 0; // in the output, the video's included
    std::string videoTimecode;
    bool hasSideStream = false;
};

Planned plan(const char* kind, const char* output) {
    auto input = inputWith(kind);
    MediaOutput out(output, -1); // never begun: nothing is written
    AVStream& video = out.addStream();
    video.codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    InputDamage damage;
    Planned planned;
    planned.hasSideStream = planSideStream(*input->streams[1], 1, "in", out, damage, planned.say) != nullptr;
    planned.streams = out.context().nb_streams;
    if (const AVDictionaryEntry* t = av_dict_get(video.metadata, "timecode", nullptr, 0))
        planned.videoTimecode = t->value;
    if (planned.streams == 2) {
        const AVStream& kept = *out.context().streams[1];
        EXPECT_EQ(kept.codecpar->codec_type, AVMEDIA_TYPE_ATTACHMENT) << output;
        EXPECT_EQ(kept.codecpar->extradata_size, input->streams[1]->codecpar->extradata_size) << output;
        EXPECT_STREQ(av_dict_get(kept.metadata, "filename", nullptr, 0)->value, "title.ttf") << output;
    }
    return planned;
}

} // namespace

TEST(PlanSideStream, AttachmentsKeptInMatroskaOnly) {
    const Planned mkv = plan("font", "out.mkv");
    EXPECT_EQ(mkv.say, "");
    EXPECT_EQ(mkv.streams, 2u);
    EXPECT_FALSE(mkv.hasSideStream); // no packets to carry
    for (const char* output : {"out.mp4", "out.webm", "out.mov"}) {
        const Planned other = plan("font", output);
        EXPECT_EQ(other.streams, 1u) << output;
        EXPECT_NE(other.say.find("left out, since a ." + std::string(std::strrchr(output, '.') + 1) +
                                 " file holds no attached files"),
                  std::string::npos)
            << other.say;
    }
}

TEST(PlanSideStream, TimecodeMadeAgainByQuickTimeElseATag) {
    for (const char* output : {"out.mov", "out.mp4"}) {
        const Planned quickTime = plan("timecode", output);
        EXPECT_EQ(quickTime.say, "") << output;
        EXPECT_EQ(quickTime.streams, 1u) << output; // the muxer makes the track
        EXPECT_EQ(quickTime.videoTimecode, "01:02:03:04") << output;
    }
    const Planned mkv = plan("timecode", "out.mkv");
    EXPECT_EQ(mkv.videoTimecode, "01:02:03:04");
    EXPECT_EQ(mkv.say, "in: stream 1 (data, tmcd): its timecode 01:02:03:04 kept as the video's timecode tag, "
                       "since a .mkv file has no timecode track");
}
