// "-" as the input or the output: standard input or output. A job may read
// its input twice (the filter's own keys need its frames counted first) and
// seeks in its output (an MP4's index goes at the front), so each goes
// through a file of its own in a private folder: the input is copied there
// first, and the output is written there and copied out only when complete,
// so that a job that fails writes nothing to standard output.
#pragma once
#include <string>

#include "linux/huevideo/job/job_options.h"

class StandardStreams {
public:
    // Puts the files in place of the "-" in `options` (the output's kind
    // from options.format). A failure at "command line" for standard output
    // on a terminal or without a kind, at "demux" if the input cannot be
    // read, at "output" if no private folder can be made.
    explicit StandardStreams(JobOptions& options);
    // Removes the folder and what is in it.
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    // The finished output to standard output (when it was "-").
    void deliver();
    // `path` as the user named it: "-" for the stand-in files.
    std::string shownName(const std::string& path) const;

private:
    void removeFolder();

    std::string folder_, input_, output_;
};

// The file name extension that gives a job's output the kind `format`
// names: a muxer ("matroska", "mp4", "mpegts") or an extension itself
// ("mkv", "png"); empty if it names neither.
std::string extensionOfFormat(const std::string& format);
