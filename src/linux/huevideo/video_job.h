// A video through the filter: demuxed and decoded here, every frame of its
// video stream converted to packed pixels and filtered by one host program
// process at its index on the clip, converted back and encoded with the
// input's own timestamps and tags; the other streams copied or re-encoded.
#pragma once
#include "linux/huevideo/job_options.h"

// Returns when OUTPUT is complete; a JobFailure otherwise, with nothing left.
void runVideoJob(const JobOptions& options);
