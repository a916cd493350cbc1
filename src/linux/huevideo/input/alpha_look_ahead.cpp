#include "linux/huevideo/input/alpha_look_ahead.h"

#include <cstddef>

#include "linux/huevideo/input/alpha_use.h"
#include "linux/huevideo/input/clip_loss.h"

namespace {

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
