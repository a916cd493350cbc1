// The channel layout sound is re-encoded in: one the encoder opens with,
// as near the input's as it takes, asked of libavcodec's own encoders.
#include <gtest/gtest.h>

#include <string>

#include "linux/huevideo/job/av_handles.h"
#include "linux/huevideo/output/side_streams.h"

namespace {

std::string describe(const AVChannelLayout& layout) {
    char text[64] = "";
    av_channel_layout_describe(&layout, text, sizeof text);
    return text;
}

AVChannelLayout named(const char* name) {
    AVChannelLayout layout = {};
    if (av_channel_layout_from_string(&layout, name) < 0)
        throw std::runtime_error(std::string("no layout ") + name);
    return layout;
}

bool opensWith(const AVCodec& codec, const AVChannelLayout& layout) {
    CodecHandle e(avcodec_alloc_context3(&codec));
    e->sample_fmt = codec.sample_fmts[0];
    e->sample_rate = 48000;
    e->time_base = AVRational{1, 48000};
    av_channel_layout_copy(&e->ch_layout, &layout);
    return avcodec_open2(e.get(), &codec, nullptr) >= 0;
}

} // namespace

TEST(SoundLayoutFor, AnEncoderTakesTheLayoutChosen) {
    struct Case {
        const char* encoder;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        // AC-3's 5.1(side) into WebM: Opus takes 5.1 in Vorbis's order.
        {"libopus", "5.1(side)", "5.1"},
        {"libopus", "stereo", "stereo"},
        {"libopus", "7.1", "7.1"},
        {"libopus", "mono", "mono"},
        {"aac", "5.1(side)", "5.1(side)"},
        // MP2 holds two channels at most: the front pair of six.
        {"mp2", "5.1(side)", "stereo"},
    };
    for (const Case& c : cases) {
        const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
        ASSERT_NE(codec, nullptr) << c.encoder;
        const AVChannelLayout input = named(c.input);
        AVChannelLayout chosen = soundLayoutFor(*codec, input, codec->sample_fmts[0], 48000);
        EXPECT_EQ(describe(chosen), c.expected) << c.encoder << " for " << c.input;
        EXPECT_TRUE(opensWith(*codec, chosen)) << c.encoder << " with " << describe(chosen);
        av_channel_layout_uninit(&chosen);
    }
}

TEST(SoundLayoutFor, TheInputsOwnWhereTheEncoderOpensWithIt) {
    const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
    ASSERT_NE(opus, nullptr);
    const AVChannelLayout side = named("5.1(side)");
    // The case that failed: the input's own layout does not open Opus.
    EXPECT_FALSE(opensWith(*opus, side));
}
