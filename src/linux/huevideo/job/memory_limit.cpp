#include "linux/huevideo/job/memory_limit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/notes.h"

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

void readGroup(const std::string& mount, const std::string& path, const char* limitFile, const char* usedFile,
               MemoryLimits& limits) {
    std::string folder = cgroupFolder(mount, path);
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

std::string cgroupFolder(const std::string& mount, const std::string& path) {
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

// A number of this process's /proc/self/status ("VmSize:"), in bytes.
uint64_t statusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        if (word == key) {
            uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes << 10;
        }
    }
    return 0;
}

// The stack each thread maps: the soft stack limit, as glibc makes them.
uint64_t threadStackBytes() {
    rlimit stack = {};
    if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY)
        return uint64_t(8) << 20;
    return uint64_t(stack.rlim_cur);
}

// "(libx264 on 22 threads holds 2.9 GB of it)", or nothing.
std::string encoderPart(const MemoryNeed& need) {
    if (need.encoderName.empty())
        return "";
    std::string part = " (" + need.encoderName;
    if (need.encoderThreads > 1)
        part += " on " + std::to_string(need.encoderThreads) + " threads";
    return part + " holds " + bytesText(withMargin(need.encoder)) + " of it)";
}

// How the job could fit: the encoder's threads follow the processors it
// may run on.
std::string remedy(const MemoryNeed& need) {
    if (need.encoderName.empty())
        return "";
    return std::string("; allow more, or give the job ") +
           (need.encoderThreads > 1 ? "fewer processors (taskset -c 0-1), " : "") +
           "a smaller frame or another kind of output";
}

} // namespace

void boundArenasUnderAddressLimit() {
    rlimit space = {};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, kArenasUnderLimit);
}

std::string refusedMemoryText(int code) {
    if (code != AVERROR(ENOMEM) && code != AVERROR_EXTERNAL)
        return "";
    rlimit space = {};
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return "";
    return "; it runs under ulimit -v of " + bytesText(uint64_t(space.rlim_cur)) + ", which may have refused it memory";
}

uint64_t withMargin(uint64_t bytes) {
    return bytes + bytes / 10;
}

void refuseWhatCannotFit(const std::string& subject, const MemoryNeed& need) {
    const MemoryLimits limits = memoryLimits();
    const bool estimated = !need.encoderName.empty();
    const std::string least = estimated ? "about " : "at least ";
    // (what this process maps now, its libraries among them, and what it
    // will map: its frames, the ring, its threads' stacks and 6 MB more
    // for each (measured under a limit: x264 on 27 threads maps 2 to 5 MB a
    // thread beside its stack), and malloc's arenas, 64 MB each)
    const uint64_t ownSpace = statusBytes("VmSize:") + withMargin(need.own + need.shared) +
                              need.threads * (threadStackBytes() + (uint64_t(6) << 20)) +
                              uint64_t(kArenasUnderLimit) * (uint64_t(64) << 20);
    const uint64_t hostSpace = kWineAddressSpace + need.shared + need.host;
    const uint64_t frames = need.own + need.shared + need.host;
    const uint64_t all = kResidentFloor + (estimated ? withMargin(frames) : frames);
    if (estimated && av_log_get_level() >= AV_LOG_INFO)
        note(subject + ": the job needs about " + bytesText(all) + " of memory and " + bytesText(ownSpace) +
             " of address space" + encoderPart(need) + "; the host program " + bytesText(hostSpace) +
             " of address space under Wine");
    if (limits.addressSpace != 0) {
        if (limits.addressSpace < hostSpace)
            failAt(Stage::Filter, subject,
                   "the host program needs at least " + bytesText(hostSpace) +
                       " of address space under Wine, and ulimit -v allows each process " +
                       bytesText(limits.addressSpace));
        const uint64_t own = estimated ? ownSpace : kResidentFloor + need.own + need.shared;
        if (limits.addressSpace < own)
            failAt(Stage::Filter, subject,
                   "the job needs " + least + bytesText(own) + " of address space" + encoderPart(need) +
                       ", and ulimit -v allows each process " + bytesText(limits.addressSpace) + remedy(need));
    }
    if (limits.group != 0) {
        // What others in the group hold: its use less this process's own.
        const uint64_t resident = statusBytes("VmRSS:");
        const uint64_t others = limits.groupUsed > resident ? limits.groupUsed - resident : 0;
        const uint64_t left = limits.group > others ? limits.group - others : 0;
        if (left < all)
            failAt(Stage::Filter, subject,
                   "the job needs " + least + bytesText(all) + " of memory" + encoderPart(need) +
                       ", and its cgroup has " + bytesText(left) + " left of the " + bytesText(limits.group) +
                       " it allows" + remedy(need));
    }
}
