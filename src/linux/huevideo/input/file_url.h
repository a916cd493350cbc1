// File names as FFmpeg is given them: every name literal. Without "file:"
// before it, a name with a colon reads as a protocol ("12:30.mkv" as
// protocol "12"); "-" is standard input or output.
#pragma once
#include <string>

extern "C" {
#include <libavutil/dict.h>
}

std::string inputUrl(const std::string& path);

// The demuxer options that keep a name literal: a picture named
// "shot%03d.png" is that one file, not a numbered sequence. Options a
// demuxer does not have are left in the dictionary, unused.
void literalNameOptions(AVDictionary** options);
