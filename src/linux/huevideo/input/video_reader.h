// The job's one pass over its input: packets in the file's order, the video
// stream's decoded and the others' handed on. The first frames may be read
// ahead and held before the output is opened, so that what they hold
// (alpha, fields, HDR metadata) chooses the encoder; whatever was read ahead
// is handed on first when the work begins.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/job/av_handles.h"

class VideoReader {
public:
    // `stream` of `media`, read to its end past any damage, which is counted.
    VideoReader(AVFormatContext& media, int stream, const std::string& subject);

    // Reads until `frames` video frames (at least one) or `bytes` of their
    // pictures are held, or the input ends.
    void readAhead(size_t frames, size_t bytes);
    const std::deque<FrameHandle>& held() const { return frames_; }
    // The decoder has given its last frame.
    bool ended() const { return ended_; }

    // Every video frame to `frame` (held ones first) until it returns false,
    // every other packet to `packet`. True when the input was read to its
    // end, false when `frame` stopped it.
    bool readAll(const std::function<bool(AVFrame&)>& frame, const std::function<void(AVPacket&)>& packet);

    const InputDamage& damage() const { return damage_; }

private:
    // One packet read and handed on, or the decoder's last frames at the end.
    void step(const std::function<void(AVFrame&)>& frame, const std::function<void(AVPacket&)>& packet);

    AVFormatContext& media_;
    const int stream_;
    const std::string subject_;
    CodecHandle decoder_;
    PacketHandle packet_;
    FrameHandle frame_;
    InputDamage damage_;
    PacketLedger ledger_;
    bool ended_ = false;
    std::deque<FrameHandle> frames_;
    std::deque<PacketHandle> packets_;
};
