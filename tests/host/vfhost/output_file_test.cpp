#include <gtest/gtest.h>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/output_file.h"
#include "host_process.h"

namespace {

TEST(OutputFile, AppearsOnlyWhenCommitted) {
    ScratchDir dir;
    const std::string target = dir.path("result.png");
    {
        OutputFile file(target);
        file.write("half", 4);
        EXPECT_FALSE(fileExists(target));
        ASSERT_EQ(dir.files().size(), 1u) << "the temporary file beside it";
        EXPECT_NE(dir.files()[0].find(".png"), std::string::npos) << "keeps the extension: " << dir.files()[0];
    }
    EXPECT_TRUE(dir.files().empty()) << "dropped without a commit";
    {
        OutputFile file(target);
        file.write("whole", 5);
        file.commit();
    }
    EXPECT_EQ(dir.files(), std::vector<std::string>{"result.png"});
    EXPECT_EQ(readFile(target), (std::vector<uint8_t>{'w', 'h', 'o', 'l', 'e'}));
}

TEST(OutputFile, ReplacesAnOldFileWhole) {
    ScratchDir dir;
    const std::string target = dir.path("result.bgr");
    writeWholeFile(target, {1, 2, 3});
    {
        OutputFile file(target);
        file.write("x", 1);
        EXPECT_EQ(readFile(target), (std::vector<uint8_t>{1, 2, 3})) << "the old file stays until the commit";
        file.commit();
    }
    EXPECT_EQ(readFile(target), (std::vector<uint8_t>{'x'}));
}

TEST(OutputFile, RefusesWhatCannotBeWritten) {
    ScratchDir dir;
    EXPECT_THROW(OutputFile(dir.path("missing\\out.png")), HostFailure);
    CreateDirectoryA(dir.path("sub").c_str(), nullptr);
    EXPECT_THROW(OutputFile(dir.path("sub")), HostFailure);
    RemoveDirectoryA(dir.path("sub").c_str());
}

} // namespace
