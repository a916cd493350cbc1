// Where an output goes: links followed only as the kernel's rule for shared
// folders would, and a folder moved mid-job taking the job's files with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "folder_names.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/output/output_target.h"
#include "remove_tree.h"

namespace {

// An owner no account of this machine need have: a link or folder made
// by the test and given to it stands for another user's.
constexpr uid_t kOtherUser = 54321;

std::string freshFolder(const std::string& name) {
    const std::string dir = ::testing::TempDir() + name;
    removeTree(dir);
    EXPECT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    return dir;
}

void writeText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

std::string readText(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Writes `text` to `output` through an OutputTarget (with -y) and puts it in
// place; the failure's line, or empty.
std::string writeThrough(const std::string& output, const std::string& text) {
    try {
        OutputTarget target(output, "/nonexistent-input", true);
        EXPECT_EQ(write(target.descriptor(), text.data(), text.size()), ssize_t(text.size()));
        target.commit();
        return "";
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.stage, Stage::Output);
        return std::string(failure.what());
    }
}

void plantLink(const std::string& target, const std::string& at, uid_t owner) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    ASSERT_EQ(lchown(at.c_str(), owner, owner), 0) << at;
}

} // namespace

TEST(OutputPlace, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another owner needs root (CI runs as root)";
    const std::string dir = freshFolder("output_place_links");
    const std::string shared = dir + "/shared", mine = dir + "/mine";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(mine.c_str(), 0755), 0);
    const std::string precious = mine + "/precious.mp4";

    struct Case {
        const char* what;
        std::string folder; // where the link is
        mode_t folderMode;  // given to that folder
        uid_t folderOwner;  // and its owner
        uid_t linkOwner;
        bool followed;
    };
    const std::string other = dir + "/other", open = dir + "/open";
    ASSERT_EQ(mkdir(other.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    const Case cases[] = {
        {"another user's link in a sticky folder all may write", shared, 01777, 0, kOtherUser, false},
        {"the user's own link there", shared, 01777, 0, geteuid(), true},
        {"another user's link in a folder all may write, not sticky", open, 0777, 0, kOtherUser, true},
        {"another user's link in a sticky folder only its owner may write", open, 01755, 0, kOtherUser, true},
        {"a link of the shared folder's owner", other, 01777, kOtherUser, kOtherUser, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(precious, "precious");
        ASSERT_EQ(chmod(c.folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(chown(c.folder.c_str(), c.folderOwner, c.folderOwner), 0);
        const std::string link = c.folder + "/out.mp4";
        std::remove(link.c_str());
        plantLink(precious, link, c.linkOwner);
        const std::string said = writeThrough(link, "render");
        struct stat after = {};
        ASSERT_EQ(lstat(link.c_str(), &after), 0);
        EXPECT_TRUE(S_ISLNK(after.st_mode)) << "the link stays a link";
        if (c.followed) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(readText(precious), "render");
        } else {
            EXPECT_EQ(said,
                      link + ": output: is a link made by uid 54321 in " + c.folder +
                          ", a folder every user may write; it is not followed (remove it or name another output)");
            EXPECT_EQ(readText(precious), "precious");
        }
        std::remove(link.c_str());
        EXPECT_EQ(namesIn(c.folder), std::set<std::string>{}) << "nothing left beside the link";
    }

    // A folder on the way that is another user's link in the shared folder:
    // refused the same way, nothing made where it leads.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    writeText(precious, "precious");
    const std::string folderLink = shared + "/into";
    plantLink(mine, folderLink, kOtherUser);
    EXPECT_EQ(writeThrough(folderLink + "/new.mp4", "render"),
              folderLink + "/new.mp4: output: " + folderLink + " is a link made by uid 54321 in " + shared +
                  ", a folder every user may write; it is not followed (remove it or name another output)");
    EXPECT_EQ(namesIn(mine), std::set<std::string>{"precious.mp4"});
    // A chain: the user's own link in the shared folder leading to another
    // user's link there is stopped at the second.
    const std::string second = shared + "/second.mp4", first = shared + "/first.mp4";
    plantLink(precious, second, kOtherUser);
    plantLink("second.mp4", first, geteuid());
    EXPECT_EQ(writeThrough(first, "render"),
              first + ": output: " + second + " is a link made by uid 54321 in " + shared +
                  ", a folder every user may write; it is not followed (remove it or name another output)");
    EXPECT_EQ(readText(precious), "precious");
    removeTree(dir);
}

TEST(OutputPlace, PathsThatNameNoFile) {
    const std::string dir = freshFolder("output_place_paths");
    writeText(dir + "/plain", "x");
    ASSERT_EQ(symlink((dir + "/none").c_str(), (dir + "/dangling.mp4").c_str()), 0);
    ASSERT_EQ(symlink(dir.c_str(), (dir + "/self").c_str()), 0);
    ASSERT_EQ(symlink("loop2", (dir + "/loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (dir + "/loop2").c_str()), 0);
    const struct {
        std::string output, said;
    } cases[] = {
        {dir + "/missing/out.mp4", ": output: its folder " + dir + "/missing does not exist"},
        {dir + "/plain/out.mp4", ": output: " + dir + "/plain is not a folder"},
        {dir + "/", ": output: is a folder"},
        {dir + "/.", ": output: names a folder, not a file"},
        {dir + "/dangling.mp4", ": output: is a link to a file that does not exist (" + dir + "/none)"},
        {dir + "/self", ": output: is a folder"},
        {dir + "/loop1", ": output: passes through more than 40 links"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeThrough(c.output, "x"), c.output + c.said);
    // Spellings with "." and ".." and a link to the folder reach the same file.
    EXPECT_EQ(writeThrough(dir + "/./self/../" + dir.substr(dir.find_last_of('/') + 1) + "/a.mp4", "one"), "");
    EXPECT_EQ(readText(dir + "/a.mp4"), "one");
    removeTree(dir);
}

TEST(OutputPlace, AFolderMovedMidJobTakesTheJobsFilesWithIt) {
    const std::string dir = freshFolder("output_place_moved");
    const std::string d = dir + "/d", old = dir + "/d.old";
    for (const bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "the job ends well" : "the job fails");
        removeTree(d);
        removeTree(old);
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        {
            OutputTarget target(d + "/out.mp4", "/nonexistent-input", false);
            ASSERT_EQ(write(target.descriptor(), "frames", 6), 6);
            ASSERT_EQ(rename(d.c_str(), old.c_str()), 0);
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
            if (commits)
                target.commit();
        }
        EXPECT_EQ(namesIn(d), std::set<std::string>{}) << "nothing in the new folder of the old name";
        if (commits) {
            EXPECT_EQ(namesIn(old), std::set<std::string>{"out.mp4"});
            EXPECT_EQ(readText(old + "/out.mp4"), "frames");
        } else {
            EXPECT_EQ(namesIn(old), std::set<std::string>{}) << "the temporary removed from where it went";
        }
    }
    removeTree(dir);
}
