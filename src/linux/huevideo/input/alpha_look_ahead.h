// The first frames of a video job, read ahead before the encoder is chosen,
// and what they show of the clip's alpha.
#pragma once
#include <cstddef>
#include <string>

#include "linux/huevideo/input/video_reader.h"

// Whether the clip uses alpha, from the frames read ahead: `known` when
// they were all of it or one of them did. A clip whose format carries alpha
// and whose first frames are opaque may still use it later: it is kept
// where it can be, so that nothing is lost.
struct AlphaUse {
    bool seen = false, known = true, possible = false;
};

// How many frames read ahead may show whether the clip uses alpha before
// the encoder is chosen: a short clip all of it (ten seconds at 25 frames a
// second, which most GIFs are within), a long one its start.
constexpr size_t kAlphaLookAheadFrames = 250;
constexpr size_t kAlphaLookAheadBytes = size_t(256) << 20;

// Reads ahead one frame, or where its format carries alpha as many as may
// show whether the clip uses it; a failure at "decode" naming `subject`
// where the video stream gives none.
AlphaUse lookAheadForAlpha(VideoReader& reader, const std::string& subject);
