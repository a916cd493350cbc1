#include "linux/huevideo/output/descriptor_io.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kBufferBytes = 1 << 16;

struct Descriptor {
    int fd;
    AVIOInterruptCB interrupt;
};

int writeAll(void* opaque, uint8_t* bytes, int count) {
    auto* d = static_cast<Descriptor*>(opaque);
    int left = count;
    while (left > 0) {
        if (d->interrupt.callback != nullptr && d->interrupt.callback(d->interrupt.opaque))
            return AVERROR_EXIT;
        const ssize_t n = write(d->fd, bytes, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        if (n == 0)
            return AVERROR(EIO);
        bytes += n;
        left -= int(n);
    }
    return count;
}

int64_t seekTo(void* opaque, int64_t offset, int whence) {
    auto* d = static_cast<Descriptor*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info = {};
        return fstat(d->fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(d->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// Muxers that look back at what they wrote (an MP4's index moved to the
// front) read through the same context.
int readSome(void* opaque, uint8_t* bytes, int count) {
    auto* d = static_cast<Descriptor*>(opaque);
    for (;;) {
        const ssize_t n = read(d->fd, bytes, size_t(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        return n == 0 ? AVERROR_EOF : int(n);
    }
}

} // namespace

AVIOContext* openDescriptorWriter(int fd, const AVIOInterruptCB& interrupt) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    auto* d = static_cast<Descriptor*>(av_malloc(sizeof(Descriptor)));
    if (buffer == nullptr || d == nullptr) {
        av_free(buffer);
        av_free(d);
        return nullptr;
    }
    d->fd = fd;
    d->interrupt = interrupt;
    AVIOContext* context = avio_alloc_context(buffer, kBufferBytes, 1, d, readSome, writeAll, seekTo);
    if (context == nullptr) {
        av_free(buffer);
        av_free(d);
        return nullptr;
    }
    context->seekable = AVIO_SEEKABLE_NORMAL;
    return context;
}

int closeDescriptorWriter(AVIOContext** context) {
    if (*context == nullptr)
        return 0;
    avio_flush(*context);
    const int error = (*context)->error;
    av_free((*context)->opaque);
    av_freep(&(*context)->buffer);
    avio_context_free(context);
    return error < 0 ? error : 0;
}
