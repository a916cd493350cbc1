#include "linux/huevideo/input/video_reader.h"

extern "C" {
#include <libavutil/imgutils.h>
}

VideoReader::VideoReader(AVFormatContext& media, int stream, const std::string& subject)
    : media_(media), stream_(stream), subject_(subject), decoder_(openDecoder(*media.streams[stream], subject)),
      packet_(newPacket()), frame_(newFrame()) {}

void VideoReader::step(const std::function<void(AVFrame&)>& frame, const std::function<void(AVPacket&)>& packet) {
    if (!readPacket(media_, *packet_, subject_, &damage_)) {
        decodePacket(*decoder_, nullptr, *frame_, frame, subject_, &damage_, &ledger_);
        ended_ = true;
        return;
    }
    if (packet_->stream_index == stream_)
        decodePacket(*decoder_, packet_.get(), *frame_, frame, subject_, &damage_, &ledger_);
    else
        packet(*packet_);
    av_packet_unref(packet_.get());
}

void VideoReader::readAhead(size_t frames, size_t bytes) {
    size_t heldBytes = 0;
    const auto hold = [&](AVFrame& f) {
        FrameHandle kept = newFrame();
        av_frame_move_ref(kept.get(), &f);
        const int size = av_image_get_buffer_size(AVPixelFormat(kept->format), kept->width, kept->height, 1);
        heldBytes += size > 0 ? size_t(size) : 0;
        frames_.push_back(std::move(kept));
    };
    const auto keep = [this](AVPacket& p) {
        PacketHandle kept = newPacket();
        av_packet_move_ref(kept.get(), &p);
        packets_.push_back(std::move(kept));
    };
    while (!ended_ && (frames_.empty() || (frames_.size() < frames && heldBytes < bytes)))
        step(hold, keep);
}

bool VideoReader::readAll(const std::function<bool(AVFrame&)>& frame, const std::function<void(AVPacket&)>& packet) {
    for (; !packets_.empty(); packets_.pop_front())
        packet(*packets_.front());
    bool flowing = true;
    for (; !frames_.empty(); frames_.pop_front())
        if (flowing)
            flowing = frame(*frames_.front());
    const auto feed = [&](AVFrame& f) {
        if (flowing)
            flowing = frame(f);
    };
    while (flowing && !ended_)
        step(feed, packet);
    return flowing;
}
