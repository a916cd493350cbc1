// How many frames a video job keeps in flight between its stages, chosen by
// their bytes rather than by a count alone: an 8K frame is 50 MB decoded
// and 100 MB packed, and the workers and queues that keep a 1080p job's
// stages busy would hold gigabytes of them, where the encoder (one frame a
// second at that size) takes them no faster for it.
#pragma once
#include <cstddef>
#include <cstdint>

struct FrameSizes {
    uint64_t decoded = 0; // a frame as the decoder gives it
    uint64_t packed = 0;  // as the host program takes it
    uint64_t result = 0;  // in the encoder's format
};

struct FlightPlan {
    size_t queued = 2; // frames waiting between two stages
    size_t packers = 1, unpackers = 1;
    // Packed frames on each side of the host program, beyond those the
    // workers hold (without a ring; with one, its slots are the pool).
    size_t pooled = 3;
    uint64_t bytes = 0; // the most they hold at once
};

// What the stages hold at once for `plan` (`ring`: the packed frames are
// the ring's, counted with it).
uint64_t flightBytes(const FlightPlan& plan, const FrameSizes& sizes, bool ring);

// The wanted workers and queues, fewer where their frames would hold more
// than `budget` (the unpacking workers first, then the packing ones, then
// the queues and pools), never fewer than one of each.
FlightPlan planFlight(const FrameSizes& sizes, size_t wantedPackers, size_t wantedUnpackers, bool ring,
                      uint64_t budget);

// The budget for a job's frames in flight: 512 MB, or less under a memory
// limit (an eighth of what ulimit -v or the job's cgroup allows).
uint64_t flightBudget();

// The host program's workers for a video job's frames of `width` x
// `height`, each filtering whole frames in its own rendering run. The
// module takes about 2 ms a 1080p frame on one thread, so that two keep far
// ahead of the encoder up to 1080p, four above; each more costs the host
// program a thread and a run under Wine (at 480p eight workers took 0.035 s
// more processor time a 250-frame job than two, 1.3 % of the job) and
// frees no frame any sooner.
int hostProgramWorkers(int width, int height);

struct MemoryNeed;

// A video job's least need for frames of `width` x `height` in the format
// `decodedFormat` (an AVPixelFormat), packed with `packedBytesPerPixel`:
// its stages at one frame each, the encoder's few, the ring's fewest slots.
MemoryNeed leastVideoNeed(int width, int height, int decodedFormat, int packedBytesPerPixel);
