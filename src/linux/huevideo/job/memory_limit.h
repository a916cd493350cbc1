// The memory a job may take: the address space each of its processes may
// map (ulimit -v) and what its cgroup lets the processes in it hold
// together (memory.max, or memory.limit_in_bytes under the first version
// of cgroups), read where the job runs.
#pragma once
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

// The least of the two limits, 0 where neither is set.
uint64_t memoryLimitBytes();

// Bytes as a line says them: "3027 MB", "12.5 GB".
std::string bytesText(uint64_t bytes);

// What a job needs at the least, from the sizes of its frames: `own`, in
// huevideo's process (its frames in flight at their fewest, the encoder's
// fewest); `shared`, the frames both processes map (the ring); `host`, the
// host program's own beyond Wine's start.
struct MemoryNeed {
    uint64_t own = 0, shared = 0, host = 0;
};

// The address space Wine reserves for the 32-bit host program as it
// starts: measured, it cannot start under a ulimit -v of 3100000 KB, and
// starts under 3200000 KB (the lower figure, so that nothing that would
// run is refused).
constexpr uint64_t kWineAddressSpace = uint64_t(3100000) << 10;

// A failure at the stage "filter", naming `subject`, before any work, for a
// job that cannot fit the limits it runs under even at its least: the host
// program's address space under ulimit -v, or all of it under what the
// cgroup has left.
void refuseWhatCannotFit(const std::string& subject, const MemoryNeed& need);
