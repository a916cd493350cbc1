// What the job says of a damaged or cut-short input: nothing for a whole
// clip, and for a short one how much was read of how much it states.
#include <gtest/gtest.h>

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
    const std::string words = describeLoss(cut, 25);
    EXPECT_NE(words.find("37 frames"), std::string::npos) << words;
    EXPECT_NE(words.find("00:00:01.480 of the 00:00:03.000"), std::string::npos) << words;
    EXPECT_NE(words.find("about 75 frames"), std::string::npos) << words;
}

TEST(DescribeLoss, DamageIsToldEvenWhenTheLengthHolds) {
    ClipReading damaged;
    damaged.frames = 75;
    damaged.decodedSeconds = 3.0;
    damaged.statedSeconds = 3.0;
    damaged.damage.badPackets = 2;
    damaged.damage.badFrames = 1;
    std::string words = describeLoss(damaged, 25);
    EXPECT_NE(words.find("2 damaged packets"), std::string::npos) << words;
    EXPECT_NE(words.find("1 frame with concealed damage"), std::string::npos) << words;
    damaged.damage = InputDamage{};
    damaged.damage.readStopped = true;
    damaged.damage.readError = "Invalid data found when processing input";
    words = describeLoss(damaged, 25);
    EXPECT_NE(words.find("reading stopped (Invalid data"), std::string::npos) << words;
}
