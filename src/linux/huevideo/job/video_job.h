// A video through the filter: demuxed and decoded here, every frame of its
// video stream converted to packed pixels and filtered by one host program
// process at its index on the clip, converted back and encoded with the
// input's own timestamps and tags; the other streams copied or re-encoded.
#pragma once
#include <string>

#include "linux/huevideo/job/job_options.h"

// Returns when OUTPUT is complete; a JobFailure otherwise, with nothing left.
// A damaged or cut-short input gives what could be decoded of it: the words
// returned then say what was lost (empty for a whole input).
std::string runVideoJob(const JobOptions& options);

// Whether the job writes a numbered sequence of pictures: --sequence, and
// an OUTPUT whose name holds a number (shot%03d.png).
bool writesSequence(const JobOptions& options);
