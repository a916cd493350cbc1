// A first pass over a clip's video stream, before the job: how many frames
// it plays (which places the filter's own keys), what the pictures say
// beyond the stream's parameters (alpha, fields, HDR metadata), and what of
// a damaged or cut-short file could not be read.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "linux/huevideo/media_input.h"
#include "linux/huevideo/picture_facts.h"

struct ClipSurvey {
    uint64_t frames = 0;
    PictureFacts facts;
    InputDamage damage;
    // The decoded frames' span and the length the container states, in
    // seconds (negative where it states none).
    double decodedSeconds = 0, statedSeconds = -1;
};

// A decoding pass of stream `stream` of `path` alone, so that a clip whose
// packets are not all shown (an edit list, a trim) is counted as it plays.
// `each`, when given, sees every frame.
ClipSurvey surveyClip(const std::string& path, int stream, const std::function<void(const AVFrame&)>& each = nullptr);

// Whether any pixel of `frame` is less than opaque: formats with alpha
// often carry none (a GIF's or PNG's frames decode to bgra or rgba all the
// same), and those need no codec that keeps it.
bool usesAlpha(const AVFrame& frame);

// The length `media` states for `stream`: its own duration, else its
// DURATION tag (Matroska), else the file's where it holds nothing else;
// negative where none is stated.
double statedSeconds(const AVFormatContext& media, int stream);

// What was lost, as one line's words ("37 frames of about 75 ...") or empty
// when the clip is whole: damage counted, or frames ending well before the
// stated length.
std::string describeLoss(const ClipSurvey& survey, double frameRate);
