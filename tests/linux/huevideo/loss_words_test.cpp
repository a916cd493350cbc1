// What the job says of a damaged or cut-short input: nothing for a whole
// clip, and for a short one how much was read of how much it states.
#include <gtest/gtest.h>

#include <vector>

#include "linux/huevideo/input/clip_loss.h"

TEST(DescribeLoss, AWholeClipSaysNothing) {
    ClipReading whole;
    whole.frames = 75;
    whole.decodedSeconds = 3.0;
    whole.statedSeconds = 3.0;
    EXPECT_EQ(describeLoss(whole, 25), "");
    // A last frame of unknown duration, a container that rounds.
    whole.decodedSeconds = 2.96;
    EXPECT_EQ(describeLoss(whole, 25), "");
    // No length stated (a stream of its own in a file of several).
    whole.statedSeconds = -1;
    EXPECT_EQ(describeLoss(whole, 25), "");
}

TEST(DescribeLoss, AShortClipSaysHowMuchWasRead) {
    ClipReading cut;
    cut.frames = 37;
    cut.decodedSeconds = 1.48;
    cut.statedSeconds = 3.0;
    EXPECT_EQ(describeLoss(cut, 25),
              "37 frames could be read, 00:00:01.480 of the 00:00:03.000 it states (about 75 frames)");
    // No rate known: no count of frames stated.
    EXPECT_EQ(describeLoss(cut, 0), "37 frames could be read, 00:00:01.480 of the 00:00:03.000 it states");
}

TEST(DescribeLoss, DamageIsToldEvenWhenTheLengthHolds) {
    ClipReading damaged;
    damaged.frames = 75;
    damaged.decodedSeconds = 3.0;
    damaged.statedSeconds = 3.0;
    damaged.damage.badPackets = 2;
    damaged.damage.badFrames = 1;
    EXPECT_EQ(describeLoss(damaged, 25),
              "75 frames could be read, 00:00:03.000 of the 00:00:03.000 it states (about 75 "
              "frames); 2 damaged packets; 1 frame with concealed damage");
    damaged.damage = InputDamage{};
    damaged.damage.readStopped = true;
    damaged.damage.readError = "Invalid data found when processing input";
    EXPECT_EQ(describeLoss(damaged, 25),
              "75 frames could be read, 00:00:03.000 of the 00:00:03.000 it states (about 75 "
              "frames); reading stopped (Invalid data found when processing input)");
    damaged.damage = InputDamage{};
    damaged.damage.badPackets = 1;
    damaged.damage.badFrames = 3;
    EXPECT_EQ(describeLoss(damaged, 25),
              "75 frames could be read, 00:00:03.000 of the 00:00:03.000 it states (about 75 "
              "frames); 1 damaged packet; 3 frames with concealed damage");
}

// Frames lost in the middle leave the span whole: only the gaps tell.
TEST(DescribeLoss, FramesMissingInTheMiddleAreTold) {
    ClipReading gapped;
    gapped.frames = 71;
    gapped.missingFrames = 4;
    gapped.decodedSeconds = 3.0;
    gapped.statedSeconds = 3.0;
    EXPECT_EQ(describeLoss(gapped, 25), "71 frames could be read, 00:00:03.000 of the 00:00:03.000 it states (about 75 "
                                        "frames); 4 frames missing in gaps of its constant rate");
    gapped.missingFrames = 1;
    gapped.frames = 74;
    gapped.damage.badPackets = 1;
    gapped.statedSeconds = -1;
    EXPECT_EQ(describeLoss(gapped, 25),
              "74 frames could be read; 1 frame missing in gaps of its constant rate; 1 damaged packet");
}

namespace {

// A frame at `pts` for FrameSpan, lasting `duration`.
AVFrame frameAt(int64_t pts, int64_t duration) {
    AVFrame frame = {};
    frame.best_effort_timestamp = pts;
    frame.pkt_duration = duration;
    return frame;
}

} // namespace

TEST(FrameSpan, GapsCountedOnlyInAConstantRate) {
    struct Case {
        const char* what;
        AVRational timeBase, frameRate;
        std::vector<int64_t> times;
        uint64_t missing;
    };
    std::vector<int64_t> whole, gapped, vfr, ntsc, ntscGapped, repeated, gappedAtTheStart;
    for (int64_t n = 0; n < 75; ++n) {
        whole.push_back(23 + 40 * n);
        // (frames 44 and 46 to 48 lost, as in a Matroska file resynced past garbage)
        if (n != 44 && (n < 46 || n > 48))
            gapped.push_back(23 + 40 * n);
        if (n != 1)
            gappedAtTheStart.push_back(40 * n);
    }
    // 30 frames a second, then 10: every step a whole number of frames at 30.
    for (int64_t n = 0; n < 50; ++n)
        vfr.push_back(n < 30 ? n * 100 / 3 : 1000 + (n - 30) * 100);
    for (int64_t n = 0; n < 100; ++n) {
        ntsc.push_back(n * 1001 / 30);
        if (n != 50)
            ntscGapped.push_back(n * 1001 / 30);
        // two frames sharing a time, and a gap
        repeated.push_back(n == 20 ? 19 * 40 : n == 60 ? 40 * 62 : 40 * n);
    }
    const AVRational ms = {1, 1000};
    const Case cases[] = {
        {"whole", ms, {25, 1}, whole, 0},
        {"four lost in two gaps", ms, {25, 1}, gapped, 4},
        {"a variable rate", ms, {30, 1}, vfr, 0},
        {"29.97 in milliseconds", ms, {30000, 1001}, ntsc, 0},
        {"29.97 with one lost", ms, {30000, 1001}, ntscGapped, 1},
        {"times repeated (no constant rate)", ms, {25, 1}, repeated, 0},
        {"the second frame lost", ms, {25, 1}, gappedAtTheStart, 1},
        {"no rate known", ms, {0, 1}, gapped, 0},
        {"frames as ticks", {1, 25}, {25, 1}, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 1},
        // one step in five a gap: a rate of its own, not damage
        {"too few steps for a rate", ms, {25, 1}, {0, 40, 80, 160, 200, 240}, 0},
    };
    for (const Case& c : cases) {
        FrameSpan span(c.timeBase, c.frameRate);
        for (int64_t t : c.times) {
            const AVFrame frame = frameAt(t, 0);
            span.add(frame);
        }
        EXPECT_EQ(span.missingFrames(), c.missing) << c.what;
    }
    // Frames without a time are passed over; the span is from the first's time to the last's end.
    FrameSpan span(ms, {25, 1});
    for (int64_t t : {int64_t(AV_NOPTS_VALUE), int64_t(23), int64_t(63), int64_t(AV_NOPTS_VALUE), int64_t(103)})
        span.add(frameAt(t, 40));
    EXPECT_DOUBLE_EQ(span.seconds(), 0.12);
    EXPECT_EQ(span.missingFrames(), 0u);
}

// The streams copied or re-encoded beside the video: their damage, and the
// packets of it the muxer could not take, left out.
TEST(DescribeOtherLoss, CountsAndWhatWasLeftOut) {
    InputDamage d;
    EXPECT_EQ(describeOtherLoss(d), "");
    d.badPackets = 1;
    EXPECT_EQ(describeOtherLoss(d), "1 damaged packet of the other streams");
    d.badPackets = 129;
    d.leftOut = 22;
    EXPECT_EQ(describeOtherLoss(d), "129 damaged packets of the other streams, 22 of them left out");
    d.badFrames = 2;
    EXPECT_EQ(describeOtherLoss(d), "129 damaged packets of the other streams, 22 of them left out; 2 frames of the "
                                    "other streams with concealed damage");
    d = InputDamage{};
    d.badFrames = 1;
    EXPECT_EQ(describeOtherLoss(d), "1 frame of the other streams with concealed damage");
}
