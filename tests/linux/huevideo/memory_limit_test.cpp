// The cgroup limit a job runs under, read as either version of cgroups
// lays it out: the job's own group, found by its tail under the mount (a
// container's /proc/self/cgroup names it from the host's root), and the
// least limit on the way up.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/memory_limit.h"

extern "C" {
#include <libavutil/error.h>
}
#include "own_process.h"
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

namespace {

// What the reader made of a real cgroup2 hierarchy, in a child process of
// its own (a private mount namespace, the hierarchy mounted in a folder of
// the test's own, the child in a group made for it): one line a field.
struct UnifiedReading {
    std::string skipped; // why it could not be tried, or empty
    std::string mount, own, prefixed, unlisted, controllers;
    uint64_t limit = 0;
};

std::string fileText(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return "";
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, got);
    std::fclose(f);
    return text;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return false;
    const bool written = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && written;
}

// In the child: every field on its own line, or "skipped: WHY".
std::string readUnifiedHierarchy(const std::string& mount) {
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("skipped: no mount namespace of its own (") + std::strerror(errno) + ")";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skipped: the mounts cannot be made private (") + std::strerror(errno) + ")";
    if (::mount("none", mount.c_str(), "cgroup2", 0, nullptr) != 0)
        return std::string("skipped: no cgroup2 hierarchy can be mounted (") + std::strerror(errno) + ")";
    const std::string outer = "/hue-memory-limit-test-" + std::to_string(getpid()), inner = outer + "/job";
    if (mkdir((mount + outer).c_str(), 0755) != 0 || mkdir((mount + inner).c_str(), 0755) != 0)
        return std::string("skipped: no group can be made (") + std::strerror(errno) + ")";
    std::string controllers = fileText(mount + "/cgroup.controllers");
    controllers.erase(controllers.find_last_not_of('\n') + 1);
    // Where the memory controller is on this hierarchy, the outer group
    // limits 300 MB and the job's own none.
    if ((" " + controllers + " ").find(" memory ") != std::string::npos) {
        writeFile(mount + "/cgroup.subtree_control", "+memory");
        writeFile(mount + outer + "/cgroup.subtree_control", "+memory");
        writeFile(mount + outer + "/memory.max", std::to_string(uint64_t(300) << 20));
    }
    std::string lines;
    if (writeFile(mount + inner + "/cgroup.procs", std::to_string(getpid()))) {
        const std::string groups = fileText("/proc/self/cgroup");
        std::string path;
        const size_t unified = groups.find("0::");
        if (unified != std::string::npos)
            path = groups.substr(unified + 3, groups.find('\n', unified) - unified - 3);
        lines = mount + "\n" + cgroupFolder(mount, path) + "\n" + cgroupFolder(mount, "/host/container" + path) + "\n" +
                cgroupFolder(mount, outer) + "\n" + controllers + "\n" +
                std::to_string(groupLimits("0::" + path + "\n", mount).group) + "\n";
        writeFile(mount + "/cgroup.procs", std::to_string(getpid()));
    } else {
        lines = std::string("skipped: the child cannot join its group (") + std::strerror(errno) + ")";
    }
    rmdir((mount + inner).c_str());
    rmdir((mount + outer).c_str());
    umount(mount.c_str());
    return lines;
}

UnifiedReading readUnifiedInAChild(const std::string& mount) {
    UnifiedReading reading;
    const std::string text = toldByOwnProcess([&] { return readUnifiedHierarchy(mount); }, std::chrono::seconds(20));
    if (text.rfind("skipped: ", 0) == 0) {
        reading.skipped = text;
        return reading;
    }
    std::stringstream lines(text);
    std::string limit;
    std::getline(lines, reading.mount);
    std::getline(lines, reading.own);
    std::getline(lines, reading.prefixed);
    std::getline(lines, reading.unlisted);
    std::getline(lines, reading.controllers);
    std::getline(lines, limit);
    reading.limit = limit.empty() ? 0 : std::stoull(limit);
    return reading;
}

} // namespace

// The unified hierarchy as the kernel lays it out, mounted for the test.
// Where the first version holds the memory controller (as on a machine of
// systemd's hybrid layout), the second has no memory.max to read: no limit
// is told, and the test says so.
TEST(MemoryLimit, ARealUnifiedHierarchy) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a cgroup2 hierarchy is mounted in a mount namespace of the test's own, which needs root";
    const std::string mount = ::testing::TempDir() + "memory_limit_cgroup2";
    mkdir(mount.c_str(), 0700);
    const UnifiedReading reading = readUnifiedInAChild(mount);
    rmdir(mount.c_str());
    if (!reading.skipped.empty())
        GTEST_SKIP() << reading.skipped;
    const std::string own = reading.own;
    const std::string made = mount + "/hue-memory-limit-test-";
    EXPECT_EQ(own.substr(0, made.size()), made);
    EXPECT_EQ(own.substr(own.size() - 4), "/job");
    // A container's path, named from the host's root, has the same tail.
    EXPECT_EQ(reading.prefixed, own);
    // A group that does not list the process (its parent) is not its group.
    EXPECT_EQ(reading.unlisted, "");
    if ((" " + reading.controllers + " ").find(" memory ") != std::string::npos) {
        EXPECT_EQ(reading.limit, uint64_t(300) << 20);
    } else {
        EXPECT_EQ(reading.limit, 0u) << "no memory controller, no limit";
        std::printf("the memory controller is not on this cgroup2 hierarchy (its controllers: \"%s\"): "
                    "no limit to read, none told\n",
                    reading.controllers.c_str());
    }
}

// A library's failure that may be a refused allocation (x264 tells one only
// as an external library's error) says the limit it ran under; other
// failures, and any failure without a limit, say nothing of it. Under the
// limit in a child of its own, which tells the lines back.
TEST(MemoryLimit, AFailureUnderUlimitSaysTheLimitMayHaveRefusedIt) {
    const auto detailOf = [](int code) {
        try {
            checkAv(code, Stage::Encode, "out.mkv", "a frame cannot be encoded");
        } catch (const JobFailure& failure) {
            return failure.detail;
        }
        return std::string("(no failure)");
    };
    EXPECT_EQ(detailOf(AVERROR_EXTERNAL), "a frame cannot be encoded (Generic error in an external library)");
    // (a terabyte over what the process maps now: the sanitizers' shadow
    // is mapped already, and their allocator maps more)
    std::string mapped;
    {
        std::ifstream status("/proc/self/status");
        for (std::string word; status >> word && word != "VmSize:";) {
        }
        status >> mapped;
    }
    const uint64_t limit = (std::stoull(mapped) << 10) + (uint64_t(1) << 40);
    const std::string lines = toldByOwnProcess(
        [&] {
            const rlimit space = {rlim_t(limit), rlim_t(limit)};
            std::string told = setrlimit(RLIMIT_AS, &space) == 0 ? "" : "no limit set\n";
            return told + detailOf(AVERROR_EXTERNAL) + "\n" + detailOf(AVERROR(ENOMEM)) + "\n" +
                   detailOf(AVERROR_INVALIDDATA) + "\n";
        },
        std::chrono::seconds(20));
    const std::string under = "; it runs under ulimit -v of " + bytesText(limit) + ", which may have refused it memory";
    EXPECT_EQ(lines, "a frame cannot be encoded (Generic error in an external library)" + under +
                         "\na frame cannot be encoded (Cannot allocate memory)" + under +
                         "\na frame cannot be encoded (Invalid data found when processing input)\n");
}
