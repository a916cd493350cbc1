// Whether a clip's pictures are less than opaque anywhere: formats with
// alpha often carry none (a GIF's or PNG's frames decode to bgra or rgba all
// the same), and those need no codec that keeps it.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

// Whether frames of `format` can hold pixels less than opaque (an alpha
// plane, or a palette whose entries have alpha).
bool formatCarriesAlpha(AVPixelFormat format);

// Whether any pixel of `frame` is less than opaque.
bool usesAlpha(const AVFrame& frame);
