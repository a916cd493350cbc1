// A job's temporary output is locked as a live job's, which is what keeps
// another job's sweep of stale temporaries off it: where the lock cannot be
// taken the job writes nothing and says why. The lock's failure is planted
// by standing in for flock (the test's own definition is the one the job's
// code calls; it passes every other call on).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>

#include "folder_names.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/output/output_target.h"
#include "remove_tree.h"

namespace {

int plantedLockError = 0; // 0: every lock is the system's own

} // namespace

extern "C" int flock(int fd, int operation) {
    if (plantedLockError != 0) {
        errno = plantedLockError;
        return -1;
    }
    using Flock = int (*)(int, int);
    static const Flock system = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    return system(fd, operation);
}

TEST(OutputLock, ATemporaryThatCannotBeLockedIsNotWritten) {
    const std::string dir = ::testing::TempDir() + "output_lock";
    removeTree(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    const std::string output = dir + "/out.mp4";
    for (const bool exists : {false, true}) {
        if (exists) {
            std::FILE* f = std::fopen(output.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs("the user's", f);
            std::fclose(f);
        }
        const std::set<std::string> before = namesIn(dir);
        std::string said = "(written)";
        plantedLockError = ENOLCK;
        try {
            OutputTarget target(output, dir + "/in.mkv", true);
            target.commit();
        } catch (const JobFailure& failure) {
            said = failure.what();
        }
        plantedLockError = 0;
        EXPECT_EQ(said, output + ": output: cannot be written (its temporary file cannot be locked as a live job's: "
                                 "No locks available)")
            << (exists ? "over an existing output" : "a new output");
        EXPECT_EQ(namesIn(dir), before) << "a temporary was left, or the output replaced";
    }
    // With the lock, the same output is written.
    {
        OutputTarget target(output, dir + "/in.mkv", true);
        target.commit();
    }
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"out.mp4"});
}
