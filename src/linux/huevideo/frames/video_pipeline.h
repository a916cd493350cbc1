// A video job's frames on their way through the filter, from the decoder
// to the muxer.
// Frames in flight, each stage on a thread of its own, so that decoding,
// the conversions either way, the host program's runs and encoding all go
// on at once:
//   decoding (the caller's thread) -> packing -> sending -> the host program
//   -> receiving -> unpacking -> encoding and muxing.
// Each conversion has workers of its own, each converting whole frames on
// its thread and handing them on in the stream's order: swscale's slice
// threads would cost a third more processor time for the same frames, time
// that the encoder, on a busy machine, goes without. A stage that fails
// stops every queue and the host program, and the job tells the first fault.
#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "linux/huevideo/frames/filter_process.h"
#include "linux/huevideo/frames/frame_ring.h"
#include "linux/huevideo/frames/packed_convert.h"
#include "linux/huevideo/input/frame_clock.h"
#include "linux/huevideo/input/picture_facts.h"
#include "linux/huevideo/job/progress_bar.h"
#include "linux/huevideo/output/media_output.h"

class VideoPipeline {
public:
    // `milliseconds`: each frame goes to the filter at its time from the
    // first frame, else at its index. With `ring`, the frames lie in its
    // slots and only their numbers cross the pipes; one pool of slots then
    // serves both sides.
    // `packed`: bgr24, or bgra where the output keeps alpha; `facts` as the
    // first frames showed them. `watchAlpha`: whether any pixel is less than
    // opaque is still to be found, from the frames as they go. `choices`:
    // what the conversions take where a frame does not say.
    VideoPipeline(FilterProcess& filter, FrameRing* ring, AVCodecContext& encoder, AVPixelFormat packed,
                  const PictureFacts& facts, MediaOutput& output, int stream, const AVStream& input,
                  const std::string& subject, bool milliseconds, bool watchAlpha, ProgressBar& progress,
                  ConversionChoices choices);
    // Stops every stage that still runs and waits for it.
    ~VideoPipeline();
    VideoPipeline(const VideoPipeline&) = delete;
    VideoPipeline& operator=(const VideoPipeline&) = delete;

    void start();
    // On the decoding thread, frame after frame. False once the pipeline
    // has stopped (a stage failed).
    bool take(AVFrame& frame);
    // The decoder's last frame was taken, or decoding failed (`failure`):
    // waits for every stage, then throws the first fault.
    void finish(std::exception_ptr failure);

    uint64_t taken() const;
    uint64_t sent() const;
    uint64_t encoded() const;
    // The last frame's time from the first's (UINT32_MAX past 49 days).
    uint32_t lastMilliseconds() const;
    // With `watchAlpha`: whether a frame had a pixel less than opaque.
    bool alphaSeen() const;
    // The frames' times as placed on the output (and which ran backwards).
    const FrameClock& clock() const;

private:
    class Stages;
    std::unique_ptr<Stages> stages_;
};
