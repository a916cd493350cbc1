// How many times an animation plays, as its file says: APNG's acTL chunk
// and GIF's NETSCAPE2.0 block, which FFmpeg's demuxers read but do not
// pass on; and the muxers' options that say it again.
#pragma once
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

// Times played (0: forever), or -1 where the file says nothing or is no
// animation. `format` is the demuxer's name ("apng", "gif").
int animationPlays(const std::string& path, const char* format);

// Sets the muxer's own option for `plays` where it has one (apng's "plays",
// gif's "loop", which counts repeats); false where it has none.
bool setAnimationPlays(AVFormatContext& output, int plays);
