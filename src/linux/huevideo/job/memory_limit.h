// The memory a job may take: the address space each of its processes may
// map (ulimit -v) and what its cgroup lets the processes in it hold
// together (memory.max, or memory.limit_in_bytes under the first version
// of cgroups), read where the job runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct MemoryLimits {
    uint64_t addressSpace = 0; // per process (ulimit -v); 0: none
    uint64_t group = 0;        // the cgroup's, the least on the way to its root; 0: none
    uint64_t groupUsed = 0;    // what its processes hold now
};

MemoryLimits memoryLimits();

// The cgroup limits alone, from the text of /proc/self/cgroup and the
// folder the hierarchies are mounted in (/sys/fs/cgroup; the first
// version's memory hierarchy in its "memory" folder). The group is the
// longest tail of the path named that is there and lists this process.
MemoryLimits groupLimits(const std::string& cgroupText, const std::string& mounts);

// The folder of this process's group under `mount`, given the path
// /proc/self/cgroup names for it (in a container it may begin above the
// mount's root): the longest tail of the path that is there and lists this
// process in its cgroup.procs. Empty where none is.
std::string cgroupFolder(const std::string& mount, const std::string& path);

// The least of the two limits, 0 where neither is set.
uint64_t memoryLimitBytes();

// Bytes as a line says them: "3027 MB", "12.5 GB".
std::string bytesText(uint64_t bytes);

// What a job needs: `own`, in huevideo's process (its frames in flight,
// the decoder's and the encoder's); `shared`, the frames both processes map
// (the ring); `host`, the host program's own beyond Wine's start. Where the
// encoder is known, its part of `own` is named with its threads (a line
// says how to make it fit); `threads`: huevideo's, each with its stack.
struct MemoryNeed {
    uint64_t own = 0, shared = 0, host = 0;
    uint64_t encoder = 0;
    std::string encoderName; // empty: the least the stages need, no encoder counted
    int encoderThreads = 0;
    size_t threads = 0;
};

// The address space Wine reserves for the 32-bit host program as it
// starts: measured, it cannot start under a ulimit -v of 3180000 KB (and
// then never answers), and starts under 3185000 KB; its peak is 3110 MB.
constexpr uint64_t kWineAddressSpace = uint64_t(3185000) << 10;

// A failure at the stage "filter", naming `subject`, before any work, for a
// job that cannot fit the limits it runs under: the host program's address
// space or huevideo's under ulimit -v, or both processes' memory under what
// the cgroup has left, each with a tenth more than the estimate for its
// error. With FFmpeg's log at "info" or more (-v), a note tells the need.
void refuseWhatCannotFit(const std::string& subject, const MemoryNeed& need);

// Under ulimit -v, this process's malloc keeps to kArenasUnderLimit arenas:
// glibc reserves 64 MB of address space for every thread's own (an x264
// job at 4K has some 45 threads), and under the limit those reservations
// leave x264's frames no room. Called first thing in main.
constexpr int kArenasUnderLimit = 4;
void boundArenasUnderAddressLimit();

// For a library's failure `code` (FFmpeg's) under ulimit -v, the words that
// say the limit may have refused it memory ("; it runs under ulimit -v of
// 4917 MB, which may have refused it memory"); else nothing. x264 tells a
// failed allocation only as an external library's error.
std::string refusedMemoryText(int code);

// The estimate with its margin for error: a tenth more.
uint64_t withMargin(uint64_t bytes);
