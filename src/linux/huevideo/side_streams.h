// The streams of a job other than the filtered video (sound, subtitles, a
// second picture): copied as they are when the output container takes their
// codec, otherwise re-encoded to the container's own codec for their kind,
// with one line saying so; a stream the container cannot hold at all is
// left out, also with a line. None is dropped without a word.
#pragma once
#include <memory>
#include <string>

#include "linux/huevideo/media_output.h"

class SideStream {
public:
    virtual ~SideStream() = default;
    // A packet of the input stream, in its time base.
    virtual void take(AVPacket& packet) = 0;
    // The input has ended: whatever is held back is written.
    virtual void finish() = 0;
};

// What becomes of `input` (stream `index` of `subject`): a SideStream writing
// to `output`, or nullptr when it is left out. `say` is the line to print
// (empty when the stream is copied).
std::unique_ptr<SideStream> planSideStream(const AVStream& input, int index, const std::string& subject,
                                           MediaOutput& output, std::string& say);
