#include "linux/huevideo/job/deep_input.h"

#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/frames/packed_convert.h"
#include "linux/huevideo/job/job_options.h"

int sampleDepth(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    int depth = 0;
    for (int c = 0; d != nullptr && c < d->nb_components; ++c)
        depth = std::max(depth, d->comp[c].depth);
    return depth;
}

std::string deepInputLine(AVPixelFormat format, Dither dither) {
    const int depth = sampleDepth(format);
    if (depth <= 8)
        return "";
    const std::string how = convertedByZimg(format) && dither != Dither::None
                                ? std::string("dithered (--dither=") + ditherName(dither) + ")"
                                : std::string("each sample rounded");
    return "its " + std::to_string(depth) + "-bit pictures (" + av_get_pix_fmt_name(format) +
           ") are filtered at 8 bits a sample, " + how;
}
