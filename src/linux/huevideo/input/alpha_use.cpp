#include "linux/huevideo/input/alpha_use.h"

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/pixdesc.h>
}

bool formatCarriesAlpha(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d != nullptr && (d->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) != 0;
}

bool usesAlpha(const AVFrame& frame) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (d == nullptr)
        return false;
    if (d->flags & AV_PIX_FMT_FLAG_PAL) {
        const uint32_t* palette = reinterpret_cast<const uint32_t*>(frame.data[1]);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if ((palette[frame.data[0][y * frame.linesize[0] + x]] >> 24) != 0xff)
                    return true;
        return false;
    }
    if (!(d->flags & AV_PIX_FMT_FLAG_ALPHA) || d->nb_components < 4)
        return false;
    const AVComponentDescriptor& a = d->comp[3];
    const unsigned opaque = (1u << a.depth) - 1;
    const bool wide = a.depth > 8, bigEndian = (d->flags & AV_PIX_FMT_FLAG_BE) != 0;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.data[a.plane] + ptrdiff_t(y) * frame.linesize[a.plane] + a.offset;
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* at = row + ptrdiff_t(x) * a.step;
            const unsigned value = wide ? (bigEndian ? (at[0] << 8 | at[1]) : (at[1] << 8 | at[0])) : at[0];
            if (((value >> a.shift) & opaque) != opaque)
                return true;
        }
    }
    return false;
}
