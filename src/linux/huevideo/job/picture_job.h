// A picture through the filter: decoded here with FFmpeg's image codecs,
// filtered as one frame at the key time asked for (with its alpha, if it has
// one, carried through as the fourth byte), turned upright by its EXIF
// orientation and written in the format its name says.
#pragma once
#include "linux/huevideo/job/job_options.h"

// Whether OUTPUT names a picture (a single image file) rather than a video.
bool isPictureOutput(const std::string& output);

void runPictureJob(const JobOptions& options);
