// The cgroup limit a job runs under, read as either version of cgroups
// lays it out: the job's own group, found by its tail under the mount (a
// container's /proc/self/cgroup names it from the host's root), and the
// least limit on the way up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/huevideo/job/memory_limit.h"
#include "remove_tree.h"

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// A group folder under `root` holding `limit` and `used` in the files named,
// and this process in its cgroup.procs when `ours`.
void makeGroup(const std::string& folder, const std::string& limitFile, const std::string& limit,
               const std::string& usedFile, const std::string& used, bool ours) {
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    writeText(folder + "/" + limitFile, limit + "\n");
    writeText(folder + "/" + usedFile, used + "\n");
    writeText(folder + "/cgroup.procs", ours ? "1\n" + std::to_string(getpid()) + "\n" : "1\n");
}

} // namespace

TEST(MemoryLimit, TheJobsOwnGroupAndTheLeastAboveIt) {
    const std::string root = ::testing::TempDir() + "memory_limit_groups";
    removeTree(root);
    const uint64_t mb = uint64_t(1) << 20;

    // The unified hierarchy: the job's group limits 512 MB, its parent 300.
    makeGroup(root + "/v2", "memory.max", "max", "memory.current", "0", false);
    makeGroup(root + "/v2/user", "memory.max", std::to_string(300 * mb), "memory.current", "0", false);
    makeGroup(root + "/v2/user/job", "memory.max", std::to_string(512 * mb), "memory.current", std::to_string(20 * mb),
              true);
    MemoryLimits v2 = groupLimits("0::/user/job\n", root + "/v2");
    EXPECT_EQ(v2.group, 300 * mb);
    EXPECT_EQ(v2.groupUsed, 20 * mb);

    // The first version, named from the host's root above the container's
    // mount: the tail that is there and lists the job is its group; 2^63
    // rounded to pages is no limit.
    makeGroup(root + "/v1/memory", "memory.limit_in_bytes", "9223372036854771712", "memory.usage_in_bytes", "0", false);
    makeGroup(root + "/v1/memory/job", "memory.limit_in_bytes", std::to_string(64 * mb), "memory.usage_in_bytes",
              std::to_string(5 * mb), true);
    MemoryLimits v1 = groupLimits("4:memory:/host/container/job\n0::/\n", root + "/v1");
    EXPECT_EQ(v1.group, 64 * mb);
    EXPECT_EQ(v1.groupUsed, 5 * mb);

    // No limit on the way: none told. A group that does not list the job is
    // not its group.
    makeGroup(root + "/free", "memory.max", "max", "memory.current", "0", false);
    makeGroup(root + "/free/job", "memory.max", "max", "memory.current", "0", true);
    EXPECT_EQ(groupLimits("0::/job\n", root + "/free").group, 0u);
    makeGroup(root + "/other/job", "memory.max", std::to_string(64 * mb), "memory.current", "0", false);
    EXPECT_EQ(groupLimits("0::/job\n", root + "/other").group, 0u);
    removeTree(root);
}

TEST(MemoryLimit, BytesAsALineSaysThem) {
    EXPECT_EQ(bytesText(uint64_t(3100000) << 10), "3027 MB");
    EXPECT_EQ(bytesText(uint64_t(64) << 20), "64 MB");
    EXPECT_EQ(bytesText(uint64_t(12) << 30), "12.0 GB");
}
