// A prefix whose making was cut short is emptied for the next run to make
// it anew: all Wine wrote goes, through no link, and wine-run's own files
// (its locks, the mark of the making) stay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "folder_names.h"
#include "linux/wine_run/half_made_prefix.h"
#include "linux/wine_run/prefix_files.h"
#include "remove_tree.h"

namespace {

void writeFile(const std::string& path, const char* text) {
    std::ofstream(path) << text;
}

TEST(HalfMadePrefix, EmptiedButForWineRunsOwnFilesAndNothingALinkNamesIsTouched) {
    char name[] = "/tmp/half_made_prefix.XXXXXX";
    const std::string scratch = mkdtemp(name);
    const std::string prefix = scratch + "/prefix", outside = scratch + "/outside";
    // What a cut-short boot leaves, with links as dosdevices holds them (to
    // a folder and a file outside, one dangling) and wine-run's files.
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    writeFile(outside + "/precious.txt", "keep");
    ASSERT_EQ(mkdir(prefix.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((prefix + "/dosdevices").c_str(), 0700), 0);
    ASSERT_EQ(symlink(outside.c_str(), (prefix + "/dosdevices/z:").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/precious.txt").c_str(), (prefix + "/dosdevices/c:").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere", (prefix + "/dosdevices/d:").c_str()), 0);
    ASSERT_EQ(mkdir((prefix + "/drive_c").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((prefix + "/drive_c/windows").c_str(), 0700), 0);
    writeFile(prefix + "/drive_c/windows/win.ini", "");
    for (const char* file : {"system.reg", "user.reg", ".update-timestamp", wine_run::kSetupLock, wine_run::kJobsFile,
                             wine_run::kMakingNote})
        writeFile(prefix + "/" + file, "x");

    const int folder = open(prefix.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(wine_run::emptyHalfMadePrefix(folder));
    close(folder);

    EXPECT_EQ(namesIn(prefix),
              (std::set<std::string>{wine_run::kSetupLock, wine_run::kJobsFile, wine_run::kMakingNote}));
    EXPECT_EQ(namesIn(outside), std::set<std::string>{"precious.txt"});
    std::ifstream kept(outside + "/precious.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
    removeTree(scratch);
}

} // namespace
