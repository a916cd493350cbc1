// The line said once of an input deeper than the filter's 8 bits a sample:
// nothing at 8 bits and fewer, the depth and format, and what becomes of
// the samples (dithered where zimg converts them, rounded where swscale or
// --dither=none does).
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/job/deep_input.h"

namespace {

TEST(DeepInput, SaidOfDeepPicturesOnly) {
    const struct {
        AVPixelFormat format;
        Dither dither;
        const char* line;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, Dither::Ordered, ""},
        {AV_PIX_FMT_PAL8, Dither::Ordered, ""},
        {AV_PIX_FMT_RGB565LE, Dither::Ordered, ""},
        {AV_PIX_FMT_YUV420P10LE, Dither::Ordered,
         "its 10-bit pictures (yuv420p10le) are filtered at 8 bits a sample, dithered (--dither=ordered)"},
        {AV_PIX_FMT_YUVA444P12LE, Dither::ErrorDiffusion,
         "its 12-bit pictures (yuva444p12le) are filtered at 8 bits a sample, dithered (--dither=error-diffusion)"},
        // a 16-bit PNG: zimg from the planar RGB nearest it
        {AV_PIX_FMT_RGB48BE, Dither::Ordered,
         "its 16-bit pictures (rgb48be) are filtered at 8 bits a sample, dithered (--dither=ordered)"},
        {AV_PIX_FMT_P010LE, Dither::None,
         "its 10-bit pictures (p010le) are filtered at 8 bits a sample, each sample rounded"},
        // grey goes through swscale, which rounds
        {AV_PIX_FMT_GRAY16LE, Dither::Ordered,
         "its 16-bit pictures (gray16le) are filtered at 8 bits a sample, each sample rounded"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deepInputLine(c.format, c.dither), c.line) << av_get_pix_fmt_name(c.format);
}

} // namespace
