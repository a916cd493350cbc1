// The folder listing the output tests compare: hidden names (a job's
// temporaries) listed, and a folder that is gone a failure, not "empty".
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "folder_names.h"
#include "remove_tree.h"

namespace {

TEST(FolderNames, ListsHiddenNamesAndFailsOnAFolderThatIsGone) {
    const std::string dir = ::testing::TempDir() + "folder_names";
    removeTree(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    EXPECT_EQ(namesIn(dir), std::set<std::string>{});
    for (const char* name : {"out.mp4", ".out.mp4.x1Yz2W"})
        std::fclose(std::fopen((dir + "/" + name).c_str(), "w"));
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{".out.mp4.x1Yz2W", "out.mp4", "sub"}));
    removeTree(dir);
    EXPECT_NONFATAL_FAILURE(namesIn(dir), "folder_names: the folder cannot be read (No such file or directory)");
}

} // namespace
