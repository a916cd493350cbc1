#include "linux/huevideo/job/encoder_memory.h"

#include <algorithm>
#include <cstring>
#include <sched.h>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

constexpr uint64_t kMB = uint64_t(1) << 20;

uint64_t frameBytes(AVPixelFormat format, int width, int height) {
    const int bytes = av_image_get_buffer_size(format, width, height, 1);
    return bytes > 0 ? uint64_t(bytes) : uint64_t(width) * uint64_t(height) * 4;
}

// x264's own choice of threads where it is left to choose: three for every
// two processors, but no more than one for every two rows of macroblocks.
int x264Threads(int height, int processors) {
    const int rows = (height + 15) / 16;
    return std::max(1, std::min(processors * 3 / 2, rows / 2));
}

} // namespace

int processorsToRunOn() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

EncoderMemory encoderMemory(const AVCodec& codec, AVPixelFormat format, int width, int height, int processors) {
    EncoderMemory memory;
    const char* name = codec.name;
    if (std::strcmp(name, "libx264") == 0 || std::strcmp(name, "libx264rgb") == 0) {
        // Every frame it holds is padded by 32 pixels on each side. Measured
        // at medium on 3 to 22 threads, 720p to 8K, in a padded frame's
        // bytes: 107 to 116 whatever the threads (the look-ahead's 40
        // frames, the references) and 5.4 to 6.8 more for each thread; 118
        // and 7.5 cover every size measured.
        memory.threads = x264Threads(height, processors);
        const uint64_t padded = frameBytes(format, width + 64, height + 64);
        memory.resident = padded * uint64_t(236 + 15 * memory.threads) / 2 + 8 * kMB;
        // (and a look-ahead thread for every six)
        memory.allThreads = memory.threads + std::max(1, memory.threads / 6);
    } else if (std::strcmp(name, "libvpx-vp9") == 0 || std::strcmp(name, "libvpx") == 0) {
        // One thread (huevideo leaves libvpx its own default); 25 frames of
        // lag and the references: 79 of a frame's bytes, and 52 MB.
        memory.resident = frameBytes(format, width, height) * 79 + 52 * kMB;
    } else if (std::strcmp(name, "ffv1") == 0) {
        // Its slices' sample rows and a packet as large as the frame could
        // code to: 39 of a frame's bytes at 1080p and 4K, 41 said.
        memory.resident = frameBytes(format, width, height) * 41 + 4 * kMB;
    } else if (std::strcmp(name, "prores_ks") == 0) {
        memory.resident = frameBytes(format, width, height) * 3 + 8 * kMB;
    } else {
        // The others huevideo chooses (QuickTime Animation, APNG, GIF, WebP,
        // MPEG-1/2 and the picture codecs) hold a few frames at most.
        memory.resident = frameBytes(format, width, height) * 8 + 16 * kMB;
    }
    return memory;
}
