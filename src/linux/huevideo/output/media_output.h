// The output side of a job: the container, written to the temporary file,
// written from two threads (the filtered video and the other streams) under
// one lock.
#pragma once
#include <mutex>
#include <string>

#include "linux/huevideo/job/av_handles.h"

class MediaOutput {
public:
    // The container is chosen by the name of `shownPath` (the output as the
    // user named it); the bytes go to the file open on `fd` (the caller's).
    // A failure at "mux" if no container goes by that name.
    MediaOutput(const std::string& shownPath, int fd);
    // A numbered sequence of pictures (ffmpeg's image2 muxer), each written
    // by the muxer itself to `pattern` (in a folder of the job's own, see
    // SequenceTarget); shown as `shownPath`.
    MediaOutput(const std::string& shownPath, const std::string& pattern);
    ~MediaOutput();
    MediaOutput(const MediaOutput&) = delete;
    MediaOutput& operator=(const MediaOutput&) = delete;

    AVFormatContext& context() { return *context_; }
    const std::string& name() const { return shownPath_; }
    // A new stream; a failure at "mux" if none can be made.
    AVStream& addStream();
    // Writes the header.
    void begin();
    // `packet` of stream `stream`, its times in `from`; the packet is taken.
    void write(AVPacket& packet, AVRational from, int stream);
    // The same, giving the muxer's status instead of failing on it.
    int tryWrite(AVPacket& packet, AVRational from, int stream);
    // A failure at "mux" for a write of stream `stream` that gave `written` < 0.
    void check(int written, int stream) const;
    // The trailer; the file is then complete.
    void end();

private:
    std::string shownPath_;
    int fd_;
    AVFormatContext* context_ = nullptr;
    bool opened_ = false;
    std::mutex mutex_;
};
