// Starting a video job's host program, and starting it again where the
// frames read ahead chose another pixel size.
#pragma once
#include <memory>
#include <string>

#include "linux/huevideo/frames/filter_process.h"
#include "linux/huevideo/frames/frame_ring.h"

// The host program of a job, and the ring its frames lie in if it has one.
struct HostProgram {
    std::unique_ptr<FrameRing> ring;
    std::unique_ptr<FilterProcess> filter; // ended before the ring goes
    int bitsPerPixel = 0;
};

// The host program for frames of `bitsPerPixel`. The ring's memory is taken
// while Wine starts it; where tmpfs has no room for it, the frames go
// through the pipes, to a host program started again without the ring.
HostProgram startHost(FilterRequest request, int bitsPerPixel, const std::string& subject);

// `host` where it was started for frames of `bitsPerPixel`; otherwise it is
// ended and one for them started.
void restartHostFor(HostProgram& host, const FilterRequest& request, int bitsPerPixel, const std::string& subject);

// Ends the host program, then removes its ring.
void endHost(HostProgram& host);
