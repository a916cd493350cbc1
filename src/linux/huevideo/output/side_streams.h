// The streams of a job other than the filtered video (sound, subtitles, a
// second picture): copied as they are when the output container takes their
// codec, otherwise re-encoded to the container's own codec for their kind,
// with one line saying so; a stream the container cannot hold at all is
// left out, also with a line. None is dropped without a word.
#pragma once
#include <memory>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/output/media_output.h"

class SideStream {
public:
    virtual ~SideStream() = default;
    // A packet of the input stream, in its time base.
    virtual void take(AVPacket& packet) = 0;
    // The input has ended: whatever is held back is written.
    virtual void finish() = 0;
};

// What becomes of `input` (stream `index` of `subject`): a SideStream writing
// to `output`, or nullptr when it is left out or needs no packets (an
// attachment, a timecode track the muxer makes anew from the video's
// timecode). `say` is the line to print (empty when the stream is kept as
// it is).
// The channel layout `codec` is opened with for sound in `input`'s layout:
// the input's where the encoder takes it, else one of as many channels
// (5.1(side) as 5.1), else the one with the most of the input's channels
// (stereo at the least). Where the codec lists no layouts, an encoder is
// opened to ask.
AVChannelLayout soundLayoutFor(const AVCodec& codec, const AVChannelLayout& input, AVSampleFormat format,
                               int sampleRate);

// A stream re-encoded here is decoded past damage, which is counted in
// `damage`.
// `filtered`: the video stream the job filters (-1: not told), named in
// the line for another video stream, copied as it is.
std::unique_ptr<SideStream> planSideStream(const AVStream& input, int index, const std::string& subject,
                                           MediaOutput& output, InputDamage& damage, std::string& say,
                                           int filtered = -1);

// The line that tells of `subject`'s `chapters` where `output` cannot keep
// them; empty where it does, or there are none.
std::string chaptersLine(unsigned chapters, const std::string& subject, MediaOutput& output);

// The line that tells of `subject`'s `programmes` (a transport stream's
// services) going into one file, `filtered` the video stream filtered;
// empty for one.
std::string programmesLine(unsigned programmes, const std::string& subject, int filtered);
