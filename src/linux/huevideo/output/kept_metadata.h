// What of the input a video job's output keeps beside its pictures: the
// video stream's facts that hold for the filtered pictures too, the file's
// own tags and its chapters.
#pragma once
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "linux/huevideo/input/picture_facts.h"

// The video stream's facts that hold for the filtered pictures too: its
// rotation and what it says about the display, its HDR metadata (from the
// container or the bitstream), its language and title.
// What could not be kept for want of memory is said in one line naming
// `name`, the output.
void carryPictureFacts(const AVStream& input, const PictureFacts& facts, AVStream& output, const std::string& name);

// The file's tags (but the encoder's name, which the muxer writes anew) and
// its chapters; what could not be kept for want of memory is said in one
// line naming `name`, the output.
void copyTagsAndChapters(const AVFormatContext& input, AVFormatContext& output, const std::string& name);

// The line that tells of the rotation `input` is shown with where `format`
// (the output `name`) cannot keep it (only QuickTime's muxers write it);
// empty where it does, or there is none.
std::string rotationLine(const AVStream& input, const AVOutputFormat& format, const std::string& subject,
                         const std::string& name);
