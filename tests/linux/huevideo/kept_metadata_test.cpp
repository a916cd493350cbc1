// What of the input an output keeps beside its pictures (the video stream's
// tags and side data, the file's tags and chapters), and the one line that
// says what could not be kept where memory ran out.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "linux/huevideo/output/kept_metadata.h"

namespace {

// An input with a tagged video stream turned by a display matrix, and a
// titled file of two titled chapters; an output of one stream.
struct Contexts {
    AVFormatContext* input = avformat_alloc_context();
    AVFormatContext* output = nullptr;
    AVStream* video = nullptr;
    AVStream* videoOut = nullptr;
    PictureFacts facts;

    Contexts() {
        avformat_alloc_output_context2(&output, nullptr, "matroska", nullptr);
        video = avformat_new_stream(input, nullptr);
        videoOut = avformat_new_stream(output, nullptr);
        av_dict_set(&video->metadata, "language", "swe", 0);
        av_dict_set(&video->metadata, "encoder", "an old one", 0);
        int32_t matrix[9] = {0, 65536, 0, -65536, 0, 0, 0, 0, 1 << 30};
        std::memcpy(av_stream_new_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix), matrix, sizeof matrix);
        facts.hasMasteringDisplay = true;
        facts.masteringDisplay.has_luminance = 1;
        facts.masteringDisplay.max_luminance = av_make_q(1000, 1);
        av_dict_set(&input->metadata, "title", "Trip", 0);
        input->chapters = static_cast<AVChapter**>(av_calloc(2, sizeof(AVChapter*)));
        for (int i = 0; i < 2; ++i) {
            AVChapter* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            chapter->id = 10 + i;
            chapter->time_base = av_make_q(1, 1000);
            chapter->start = 5000 * i;
            chapter->end = 5000 * (i + 1);
            av_dict_set(&chapter->metadata, "title", i == 0 ? "Out" : "Back", 0);
            input->chapters[input->nb_chapters++] = chapter;
        }
    }
    ~Contexts() {
        avformat_free_context(input);
        avformat_free_context(output);
    }
    void keep() {
        carryPictureFacts(*video, facts, *videoOut, "out.mkv");
        copyTagsAndChapters(*input, *output, "out.mkv");
    }
};

std::string tag(AVDictionary* tags, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
    return entry != nullptr ? entry->value : "(none)";
}

} // namespace

TEST(KeptMetadata, TheStreamsAndTheFilesOwnAreKeptButTheEncodersName) {
    Contexts c;
    testing::internal::CaptureStderr();
    c.keep();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(tag(c.videoOut->metadata, "language"), "swe");
    EXPECT_EQ(tag(c.videoOut->metadata, "encoder"), "(none)");
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(c.videoOut, AV_PKT_DATA_DISPLAYMATRIX, &size);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(size, 36u);
    EXPECT_EQ(std::memcmp(matrix, av_stream_get_side_data(c.video, AV_PKT_DATA_DISPLAYMATRIX, nullptr), 36), 0);
    const uint8_t* mastering = av_stream_get_side_data(c.videoOut, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
    ASSERT_NE(mastering, nullptr);
    EXPECT_EQ(reinterpret_cast<const AVMasteringDisplayMetadata*>(mastering)->max_luminance.num, 1000);
    EXPECT_EQ(tag(c.output->metadata, "title"), "Trip");
    ASSERT_EQ(c.output->nb_chapters, 2u);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(c.output->chapters[i]->id, c.input->chapters[i]->id);
        EXPECT_EQ(c.output->chapters[i]->start, c.input->chapters[i]->start);
        EXPECT_EQ(c.output->chapters[i]->end, c.input->chapters[i]->end);
        EXPECT_EQ(tag(c.output->chapters[i]->metadata, "title"), i == 0 ? "Out" : "Back");
    }
}

// No allocation of FFmpeg's succeeds while the facts are copied: nothing is
// dropped without a line saying what.
TEST(KeptMetadata, WhatMemoryCannotHoldIsSaidInOneLineEach) {
    Contexts c;
    testing::internal::CaptureStderr();
    av_max_alloc(0);
    c.keep();
    av_max_alloc(INT_MAX);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "huevideo: out.mkv: the video's tags, display matrix and mastering display metadata could not be kept "
              "(out of memory)\n"
              "huevideo: out.mkv: the file's tags and 2 of its 2 chapters could not be kept (out of memory)\n");
    EXPECT_EQ(c.output->nb_chapters, 0u);
}
