// The line that says an input is deeper than the filter's 8 bits a sample,
// once a job: what becomes of its pictures.
#pragma once
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "linux/huevideo/frames/zimg_convert.h"

// The largest depth of a sample of `format`, in bits.
int sampleDepth(AVPixelFormat format);

// For pictures of `format` deeper than 8 bits, what is said of them (to
// follow "INPUT: "); empty for 8 bits or fewer.
std::string deepInputLine(AVPixelFormat format, Dither dither);
