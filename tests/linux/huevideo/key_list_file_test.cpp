// A key list too long for a Windows command line goes to the host program
// in a file that lasts as long as the job needs it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "linux/huevideo/frames/filter_process.h"
#include "linux/huevideo/frames/key_list_file.h"

TEST(KeyListFile, HoldsTheListPrivatelyUntilDropped) {
    const std::string keys(100000, ' ');
    std::string path;
    {
        KeyListFile file(keys + "0:1,2", "clip.mkv");
        path = file.path();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), keys + "0:1,2");
        struct stat info = {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    struct stat info = {};
    EXPECT_NE(stat(path.c_str(), &info), 0) << path << " left behind";
}

TEST(KeyListFile, TheCommandNamesTheFileOnDriveZ) {
    FilterRequest request;
    request.hostBuild = "/b";
    request.keys = "0:1,2";
    request.width = 4;
    request.height = 2;
    const std::vector<std::string> plain = filterCommand(request);
    request.keysFile = "/tmp/huevideo-keys-abc";
    const std::vector<std::string> byFile = filterCommand(request);
    ASSERT_EQ(plain.size(), byFile.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == "0:1,2")
            EXPECT_EQ(byFile[i], "@Z:/tmp/huevideo-keys-abc");
        else
            EXPECT_EQ(byFile[i], plain[i]);
    }
}
