// What an encoder holds at its peak for frames of a size, beside the frames
// a job keeps in flight: x264's look-ahead, references and a frame a thread;
// libvpx's lag; FFV1's and ProRes's slices and packets. Fitted to the peaks
// measured by bench/encoder_memory.sh (each encoder alone in ffmpeg, less
// ffmpeg's decoding alone, 480p to 4K), rounded up where a fit would fall
// short of a measured size.
#pragma once
#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct EncoderMemory {
    uint64_t resident = 0; // at its peak
    int threads = 1;       // its coding threads, as it would tell them
    int allThreads = 1;    // every thread it runs (each with its stack)
};

// `codec` coding `format` frames of `width` x `height`, opened as
// openVideoEncoder opens it, on a machine that lets the job run on
// `processors` processors (x264 makes its threads by them).
EncoderMemory encoderMemory(const AVCodec& codec, AVPixelFormat format, int width, int height, int processors);

// The processors this process may run on (taskset's), as x264 counts them.
int processorsToRunOn();
