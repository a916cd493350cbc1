#include "linux/huevideo/output/media_output.h"

#include <cerrno>

#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/output/descriptor_io.h"

namespace {

// Every byte goes through the one descriptor; a muxer that would open more
// files by name is refused.
int refuseToOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

} // namespace

MediaOutput::MediaOutput(const std::string& shownPath, int fd) : shownPath_(shownPath), fd_(fd) {
    const int made = avformat_alloc_output_context2(&context_, nullptr, nullptr, shownPath.c_str());
    if (made < 0 || context_ == nullptr)
        failAt(Stage::Mux, shownPath, "no container is known by this name (use .mp4, .mkv, .mov, .webm, ...)");
    context_->interrupt_callback = interruptCallback();
    context_->io_open = refuseToOpen;
}

MediaOutput::MediaOutput(const std::string& shownPath, const std::string& pattern) : shownPath_(shownPath), fd_(-1) {
    // (a name with a colon would read as a protocol)
    const std::string url = "file:" + pattern;
    const int made = avformat_alloc_output_context2(&context_, nullptr, "image2", url.c_str());
    if (made < 0 || context_ == nullptr)
        failAt(Stage::Mux, shownPath, "no sequence of pictures can be written");
    context_->interrupt_callback = interruptCallback();
}

MediaOutput::~MediaOutput() {
    if (opened_)
        closeDescriptorWriter(&context_->pb);
    avformat_free_context(context_);
}

AVStream& MediaOutput::addStream() {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (stream == nullptr)
        failAt(Stage::Mux, shownPath_, "no stream can be added");
    return *stream;
}

void MediaOutput::begin() {
    if (!(context_->oformat->flags & AVFMT_NOFILE)) {
        context_->pb = openDescriptorWriter(fd_, context_->interrupt_callback);
        if (context_->pb == nullptr)
            failAt(Stage::Output, shownPath_, "cannot be written (out of memory)");
        opened_ = true;
    }
    checkAv(avformat_write_header(context_, nullptr), Stage::Mux, shownPath_,
            "the container's header cannot be written");
}

void MediaOutput::write(AVPacket& packet, AVRational from, int stream) {
    check(tryWrite(packet, from, stream), stream);
}

int MediaOutput::tryWrite(AVPacket& packet, AVRational from, int stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    packet.stream_index = stream;
    av_packet_rescale_ts(&packet, from, context_->streams[stream]->time_base);
    return av_interleaved_write_frame(context_, &packet);
}

void MediaOutput::check(int written, int stream) const {
    checkAv(written, Stage::Mux, shownPath_, "a packet of stream " + std::to_string(stream) + " cannot be written");
}

void MediaOutput::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    checkAv(av_write_trailer(context_), Stage::Mux, shownPath_, "the container cannot be finished");
    if (opened_) {
        opened_ = false;
        checkAv(closeDescriptorWriter(&context_->pb), Stage::Output, shownPath_, "cannot be written");
    }
}
