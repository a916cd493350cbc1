#include "linux/huevideo/input/alpha_look_ahead.h"

#include <cstddef>

#include "linux/huevideo/input/alpha_use.h"
#include "linux/huevideo/input/clip_loss.h"

namespace {

// How many frames read ahead may show whether the clip uses alpha before
// the encoder is chosen: a short clip all of it (ten seconds at 25 frames a
// second, which most GIFs are within), a long one its start.
constexpr size_t kAlphaLookAheadFrames = 250;
constexpr size_t kAlphaLookAheadBytes = size_t(256) << 20;

AlphaUse alphaUseOf(const VideoReader& reader) {
    AlphaUse use;
    use.possible = formatCarriesAlpha(AVPixelFormat(reader.held().front()->format));
    if (!use.possible)
        return use;
    for (const FrameHandle& frame : reader.held())
        if (usesAlpha(*frame)) {
            use.seen = true;
            return use;
        }
    use.known = reader.ended();
    return use;
}

} // namespace

AlphaUse lookAheadForAlpha(VideoReader& reader, const std::string& subject) {
    reader.readAhead(1, 0);
    if (!reader.held().empty() && formatCarriesAlpha(AVPixelFormat(reader.held().front()->format)))
        reader.readAhead(kAlphaLookAheadFrames, kAlphaLookAheadBytes);
    if (reader.held().empty())
        failForNoFrames(subject, reader.damage());
    return alphaUseOf(reader);
}
