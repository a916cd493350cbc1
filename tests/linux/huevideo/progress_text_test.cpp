// The progress line: counted in frames done, never past the end, whatever
// the estimate of the clip's length was.
#include <gtest/gtest.h>

#include "linux/huevideo/progress_bar.h"

TEST(ProgressText, ShowsDoneOfTotalRateAndTimeLeft) {
    const std::string line = progressText(30, 90, 2.0);
    EXPECT_NE(line.find(" 33%"), std::string::npos) << line;
    EXPECT_NE(line.find("frame 30 of 90"), std::string::npos) << line;
    EXPECT_NE(line.find("15.0 fps"), std::string::npos) << line;
    EXPECT_NE(line.find("4 s left"), std::string::npos) << line;
}

TEST(ProgressText, NeverPastTheEnd) {
    for (const auto& [done, total] : {std::pair<uint64_t, uint64_t>{30, 10}, {10, 10}, {0, 0}}) {
        const std::string line = progressText(done, total, 1.0);
        EXPECT_NE(line.find("100%"), std::string::npos) << line;
        EXPECT_NE(line.find("frame " + std::to_string(done) + " of " + std::to_string(done)), std::string::npos)
            << line;
        EXPECT_EQ(line.find("left"), std::string::npos) << line;
    }
}
