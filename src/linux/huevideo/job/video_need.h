// The memory a video job needs at its peak, told before any work: its frames
// in flight as the pipeline plans them, those read ahead for alpha, the
// decoder's, the ring it shares with the host program, the host program's
// own frames, and the encoder's (encoder_memory.h).
#pragma once
#include "linux/huevideo/job/memory_limit.h"
#include "linux/huevideo/output/video_encoder.h"

// A job on `input`'s frames (`clipFrames` of them as the file says, 0 where
// it does not), packed for the host program with `packedBytesPerPixel`,
// into `encoder` (its codec null where the output's encoder is not known
// yet: the least the stages need is told then).
MemoryNeed videoJobNeed(const AVCodecParameters& input, uint64_t clipFrames, int packedBytesPerPixel,
                        const VideoEncoderChoice& encoder);
