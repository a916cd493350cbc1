// What the user asked for on the command line.
#pragma once
#include <cstdint>
#include <string>

struct JobOptions {
    std::string input, output;
    std::string keys;        // empty: the filter's own keys over the clip
    uint32_t pictureTime = 0; // the key time a picture is rendered at
    int quality = 18;        // the video encoder's constant-quality setting (lower is better)
    std::string hostBuild;   // the win32 tree with the host program
};

// Reads the command line; a failure at "command line" if it is wrong. The
// key list is checked here, before any work.
JobOptions readJobOptions(int argc, char** argv);

extern const char* const kUsage;
