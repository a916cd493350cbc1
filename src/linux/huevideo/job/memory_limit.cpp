#include "linux/huevideo/job/memory_limit.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "linux/huevideo/job/job_failure.h"

namespace {

// A limit past this is none (cgroup v1 writes "no limit" as 2^63 rounded
// to pages).
constexpr uint64_t kNoLimit = uint64_t(1) << 62;

bool readNumber(const std::string& path, uint64_t& value) {
    std::ifstream file(path);
    std::string word;
    if (!(file >> word) || word == "max")
        return false;
    try {
        value = std::stoull(word);
    } catch (...) {
        return false;
    }
    return value < kNoLimit;
}

bool isFolder(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool holdsThisProcess(const std::string& folder) {
    std::ifstream procs(folder + "/cgroup.procs");
    const long self = long(getpid());
    long pid = 0;
    while (procs >> pid)
        if (pid == self)
            return true;
    return false;
}

// The folder of this process's cgroup under `mount`, given the path
// /proc/self/cgroup names (which, in a container, may begin above the
// mount's root): the longest tail of it that is there and holds this
// process. Empty where none is.
std::string groupFolder(const std::string& mount, const std::string& path) {
    std::vector<std::string> names;
    std::stringstream parts(path);
    for (std::string name; std::getline(parts, name, '/');)
        if (!name.empty())
            names.push_back(name);
    for (size_t from = 0; from <= names.size(); ++from) {
        std::string folder = mount;
        for (size_t k = from; k < names.size(); ++k)
            folder += "/" + names[k];
        if (isFolder(folder) && holdsThisProcess(folder))
            return folder;
    }
    return "";
}

void readGroup(const std::string& mount, const std::string& path, const char* limitFile, const char* usedFile,
               MemoryLimits& limits) {
    std::string folder = groupFolder(mount, path);
    if (folder.empty())
        return;
    uint64_t used = 0;
    if (readNumber(folder + "/" + usedFile, used))
        limits.groupUsed = used;
    // The least limit on the way up to the mount's root binds.
    for (;;) {
        uint64_t limit = 0;
        if (readNumber(folder + "/" + limitFile, limit) && (limits.group == 0 || limit < limits.group))
            limits.group = limit;
        if (folder.size() <= mount.size())
            break;
        folder = folder.substr(0, folder.find_last_of('/'));
    }
}

} // namespace

MemoryLimits memoryLimits() {
    std::ifstream file("/proc/self/cgroup");
    std::stringstream groups;
    groups << file.rdbuf();
    MemoryLimits limits = groupLimits(groups.str(), "/sys/fs/cgroup");
    rlimit space = {};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        limits.addressSpace = uint64_t(space.rlim_cur);
    return limits;
}

MemoryLimits groupLimits(const std::string& cgroupText, const std::string& mounts) {
    MemoryLimits limits;
    std::stringstream groups(cgroupText);
    for (std::string line; std::getline(groups, line);) {
        // "ID:CONTROLLERS:PATH"; the unified hierarchy's ID is 0, its
        // controllers empty.
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
        if (controllers.empty())
            readGroup(mounts, path, "memory.max", "memory.current", limits);
        else if (("," + controllers + ",").find(",memory,") != std::string::npos)
            readGroup(mounts + "/memory", path, "memory.limit_in_bytes", "memory.usage_in_bytes", limits);
    }
    return limits;
}

uint64_t memoryLimitBytes() {
    const MemoryLimits limits = memoryLimits();
    if (limits.addressSpace == 0)
        return limits.group;
    return limits.group == 0 ? limits.addressSpace : std::min(limits.addressSpace, limits.group);
}

std::string bytesText(uint64_t bytes) {
    char text[32];
    // (megabytes up to 10 GB, so that two figures near each other differ)
    if (bytes >= (uint64_t(10) << 30))
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / double(uint64_t(1) << 30));
    else
        std::snprintf(text, sizeof text, "%llu MB", static_cast<unsigned long long>(bytes >> 20));
    return text;
}

namespace {

// What huevideo's libraries and the host program under Wine hold resident
// at the least, beside the frames (a job on a small clip peaks at 73 MB,
// huevideo's process 69 MB of it).
constexpr uint64_t kResidentFloor = uint64_t(96) << 20;

} // namespace

void refuseWhatCannotFit(const std::string& subject, const MemoryNeed& need) {
    const MemoryLimits limits = memoryLimits();
    if (limits.addressSpace != 0) {
        const uint64_t host = kWineAddressSpace + need.shared + need.host;
        if (limits.addressSpace < host)
            failAt(Stage::Filter, subject,
                   "the host program needs at least " + bytesText(host) +
                       " of address space under Wine, and ulimit -v allows each process " +
                       bytesText(limits.addressSpace));
        const uint64_t own = kResidentFloor + need.own + need.shared;
        if (limits.addressSpace < own)
            failAt(Stage::Filter, subject,
                   "the job needs at least " + bytesText(own) +
                       " of address space for its frames, and ulimit -v allows each process " +
                       bytesText(limits.addressSpace));
    }
    if (limits.group != 0) {
        const uint64_t all = kResidentFloor + need.own + need.shared + need.host;
        const uint64_t left = limits.group > limits.groupUsed ? limits.group - limits.groupUsed : 0;
        if (left < all)
            failAt(Stage::Filter, subject,
                   "the job needs at least " + bytesText(all) + " of memory, and its cgroup has " + bytesText(left) +
                       " left of the " + bytesText(limits.group) + " it allows");
    }
}
