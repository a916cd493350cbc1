// What the user asked for on the command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/keylist/key_list.h"
#include "linux/huevideo/frames/zimg_convert.h"

// What to do when the output exists already.
enum class ExistingOutput {
    Ask,     // on a terminal, ask; otherwise refuse
    Replace, // -y
    Keep,    // -n: refuse
};

enum class Request { Job, Help, Version };

struct JobOptions {
    Request request = Request::Job;
    std::string input, output; // "-": standard input or output
    std::string format;        // -f: the kind of standard output (a muxer or an extension)
    std::vector<ClipKey> keys; // empty: the filter's own keys over the clip
    bool timeGiven = false;
    ClipKey pictureTime{{0, 0, 0}, KeyTimeUnit::Frame, "0"}; // --time: the time a picture is rendered at
    int quality = 18; // the video encoder's constant-quality setting (lower is better)
    bool qualityGiven = false;
    std::string hostBuild; // the win32 tree with the host program
    ExistingOutput existing = ExistingOutput::Ask;
    bool quiet = false;              // -q: no progress bar and no notes, only what went wrong
    int libraryLogLevel = -8;        // FFmpeg's own log level (AV_LOG_QUIET; -v and --loglevel raise it)
    Dither dither = Dither::Ordered; // --dither: pictures deeper than 8 bits into the filter's
    bool sequence = false;           // --sequence: INPUT is a numbered sequence of pictures or a glob
};

// --dither's word for `dither`.
const char* ditherName(Dither dither);

// Reads the command line (GNU style: options anywhere, --opt=value, "--"
// ends the options); a failure at "command line" if it is wrong. The key
// list is checked here, before any work. Reorders argv, as getopt does.
JobOptions readJobOptions(int argc, char** argv);

extern const char* const kUsage;

// The lines --version prints.
std::string versionText();
