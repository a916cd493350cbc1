// The progress line: counted in frames done, never past the end, whatever
// the estimate of the clip's length was.
#include <gtest/gtest.h>

#include <algorithm>

#include "linux/huevideo/job/progress_bar.h"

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

TEST(ProgressText, AnEstimateIsNeitherReachedEarlyNorPassed) {
    // (the total given, exact, frames done: the percentage shown)
    const struct {
        uint64_t total;
        bool exact;
        uint64_t done;
        const char* percent;
    } cases[] = {
        {100, true, 100, "100%"},  {100, false, 50, " 50%"}, {100, false, 100, " 99%"},
        {100, false, 250, " 99%"}, {0, false, 0, "  0%"},    {0, false, 7, " 87%"},
    };
    for (const auto& c : cases) {
        const uint64_t total = shownTotal(c.total, c.exact, c.done);
        EXPECT_GE(total, c.done);
        const std::string line = progressText(c.done, total, 1.0);
        EXPECT_EQ(line.find(c.percent), line.find("] ") + 2) << c.total << " " << c.done << ": " << line;
    }
}

TEST(ProgressText, FitsEveryWidthLeavingTheLastColumn) {
    // Wide enough for everything, then narrower until only the percentage fits.
    for (int columns = 1; columns <= 200; ++columns) {
        const std::string line = progressText(1234, 98765, 10.0, columns);
        EXPECT_LE(int(line.size()), std::max(columns - 1, 1)) << columns << ": " << line;
        if (columns >= 6) {
            EXPECT_NE(line.find("1%"), std::string::npos) << columns << ": " << line;
        }
    }
    const std::string wide = progressText(1234, 98765, 10.0, 200);
    EXPECT_NE(wide.find("frame  1234 of 98765"), std::string::npos) << wide; // as wide as 98765
    EXPECT_NE(wide.find("123.4 fps"), std::string::npos) << wide;
    EXPECT_NE(wide.find("13:10 left"), std::string::npos) << wide;
    EXPECT_NE(wide.find("[" + std::string(30, '.') + "]"), std::string::npos) << wide;
    // A narrow window keeps the bar and the count before the rate.
    const std::string narrow = progressText(45, 90, 3.0, 40);
    EXPECT_EQ(narrow.front(), '[');
    EXPECT_NE(narrow.find("frame 45 of 90"), std::string::npos) << narrow;
    EXPECT_EQ(narrow.find("fps"), std::string::npos) << narrow;
    EXPECT_EQ(progressText(45, 90, 3.0, 20), "[######......]  50%");
    // Too narrow for a bar: the words that fit.
    EXPECT_EQ(progressText(45, 90, 3.0, 16), "50%");
    EXPECT_EQ(progressText(45, 90, 3.0, 12), "50%");
}

TEST(ProgressText, TheBarKeepsItsWidthAsTheCountGrows) {
    const size_t first = progressText(1, 1000, 1.0, 50).find(']');
    for (uint64_t done : {9, 10, 99, 100, 999, 1000})
        EXPECT_EQ(progressText(done, 1000, 1.0, 50).find(']'), first) << progressText(done, 1000, 1.0, 50);
}
