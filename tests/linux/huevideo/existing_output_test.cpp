// An existing output is replaced only on the user's word; the question is
// asked only where it can be.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/output/existing_output.h"

namespace {

struct Outcome {
    bool goesOn;
    int asked;
    std::string message;
};

Outcome check(const std::string& path, ExistingOutput policy, bool canAsk, bool answer) {
    Outcome o{false, 0, ""};
    try {
        checkExistingOutput(path, policy, canAsk, [&](const std::string& question) {
            ++o.asked;
            EXPECT_EQ(question, path + " exists. Replace it? [y/N] ");
            return answer;
        });
        o.goesOn = true;
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.stage, Stage::Output);
        o.message = failure.what();
    }
    return o;
}

} // namespace

TEST(ExistingOutput, OnlyTheUsersWordReplaces) {
    const std::string dir = ::testing::TempDir();
    const std::string file = dir + "existing_output_file.mp4", link = dir + "existing_output_link.mp4",
                      dangling = dir + "existing_output_dangling.mp4", none = dir + "existing_output_none.mp4";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::remove(link.c_str());
    std::remove(dangling.c_str());
    std::remove(none.c_str());
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink(none.c_str(), dangling.c_str()), 0);

    for (const std::string& there : {file, link, dangling}) {
        SCOPED_TRACE(there);
        const Outcome replace = check(there, ExistingOutput::Replace, true, false);
        EXPECT_TRUE(replace.goesOn);
        EXPECT_EQ(replace.asked, 0);
        const Outcome keep = check(there, ExistingOutput::Keep, true, true);
        EXPECT_FALSE(keep.goesOn);
        EXPECT_EQ(keep.asked, 0);
        EXPECT_EQ(keep.message, there + ": output: exists; not replaced (-n)");
        const Outcome noTerminal = check(there, ExistingOutput::Ask, false, true);
        EXPECT_FALSE(noTerminal.goesOn);
        EXPECT_EQ(noTerminal.asked, 0);
        EXPECT_EQ(noTerminal.message, there + ": output: exists; give -y to replace it");
        const Outcome yes = check(there, ExistingOutput::Ask, true, true);
        EXPECT_TRUE(yes.goesOn);
        EXPECT_EQ(yes.asked, 1);
        const Outcome no = check(there, ExistingOutput::Ask, true, false);
        EXPECT_FALSE(no.goesOn);
        EXPECT_EQ(no.asked, 1);
        EXPECT_EQ(no.message, there + ": output: exists; not replaced");
    }
    for (const ExistingOutput policy : {ExistingOutput::Ask, ExistingOutput::Keep, ExistingOutput::Replace}) {
        for (const std::string& free : {none, std::string("-")}) {
            const Outcome o = check(free, policy, true, false);
            EXPECT_TRUE(o.goesOn) << free;
            EXPECT_EQ(o.asked, 0) << free;
        }
    }
    std::remove(link.c_str());
    std::remove(dangling.c_str());
    std::remove(file.c_str());
}

TEST(ExistingOutput, WhatCannotBeReplacedIsLeftToTheOutputsChecks) {
    // A folder, or a read-only file: -y would not help, so no "give -y" and
    // no question; the output's own checks refuse them.
    const std::string folder = ::testing::TempDir() + "existing_output_folder.mp4";
    const std::string readOnly = ::testing::TempDir() + "existing_output_read_only.mp4";
    mkdir(folder.c_str(), 0700);
    std::FILE* f = std::fopen(readOnly.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    chmod(readOnly.c_str(), 0444);
    for (const std::string& path : {folder, readOnly}) {
        const Outcome o = check(path, ExistingOutput::Ask, true, false);
        EXPECT_TRUE(o.goesOn) << path;
        EXPECT_EQ(o.asked, 0) << path;
    }
    rmdir(folder.c_str());
    std::remove(readOnly.c_str());
}
