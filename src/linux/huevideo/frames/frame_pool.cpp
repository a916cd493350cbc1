#include "linux/huevideo/frames/frame_pool.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr int kRowAlignment = 64;
// Past a plane's last row, as FFmpeg's own frames have: vector code may
// read a little beyond it.
constexpr size_t kPadding = 64;

void freePlane(void*, uint8_t* data) {
    std::free(data);
}

AVBufferRef* poolMemory(size_t bytes) {
    return planeMemory(bytes);
}

} // namespace

AVBufferRef* planeMemory(size_t bytes) {
    const bool huge = bytes >= kHugePage;
    const size_t alignment = huge ? kHugePage : size_t(kRowAlignment);
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* memory = nullptr;
    if (posix_memalign(&memory, alignment, rounded) != 0)
        return nullptr;
    // Only a hint: where the system has no huge pages to give, ordinary ones.
    if (huge)
        madvise(memory, rounded, MADV_HUGEPAGE);
    AVBufferRef* buffer = av_buffer_create(static_cast<uint8_t*>(memory), bytes, freePlane, nullptr, 0);
    if (buffer == nullptr)
        std::free(memory);
    return buffer;
}

FramePool::FramePool(AVPixelFormat format, int width, int height) : format_(format), width_(width), height_(height) {
    if (av_image_fill_linesizes(linesize_, format, (width + kRowAlignment - 1) / kRowAlignment * kRowAlignment) < 0)
        return;
    for (int& l : linesize_)
        l = (l + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    ptrdiff_t linesizes[4] = {linesize_[0], linesize_[1], linesize_[2], linesize_[3]};
    size_t sizes[4] = {0, 0, 0, 0};
    if (av_image_fill_plane_sizes(sizes, format, height, linesizes) < 0)
        return;
    for (int p = 0; p < 4; ++p) {
        if (sizes[p] == 0)
            continue;
        planeBytes_[p] = sizes[p] + kPadding;
        pools_[p] = av_buffer_pool_init(planeBytes_[p], poolMemory);
        if (pools_[p] == nullptr)
            throw std::bad_alloc();
    }
}

FramePool::~FramePool() {
    // Each pool goes when its last plane has come back.
    for (AVBufferPool*& pool : pools_)
        av_buffer_pool_uninit(&pool);
}

FrameHandle FramePool::take() {
    if (pools_[0] == nullptr)
        return nullptr;
    FrameHandle frame = newFrame();
    frame->format = format_;
    frame->width = width_;
    frame->height = height_;
    for (int p = 0; p < 4 && pools_[p] != nullptr; ++p) {
        frame->buf[p] = av_buffer_pool_get(pools_[p]);
        if (frame->buf[p] == nullptr)
            return nullptr;
        frame->data[p] = frame->buf[p]->data;
        frame->linesize[p] = linesize_[p];
    }
    return frame;
}
