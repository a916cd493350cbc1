// How long a clip says it is, before any of it is decoded: what the
// progress bar counts to, and what a cut-short file is held against.
#pragma once
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

// The length `media` states for `stream`: its own duration, else its
// DURATION tag (Matroska), else the file's where it holds nothing else;
// negative where none is stated.
double statedSeconds(const AVFormatContext& media, int stream);

// The frames `stream` says it holds: its own count, else its stated length
// at `frameRate`; 0 where it says neither. An estimate: an edit list, a
// trim or damage make the frames played differ.
uint64_t statedFrames(const AVFormatContext& media, int stream, AVRational frameRate);
