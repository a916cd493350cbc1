// FFmpeg's byte I/O on a descriptor that is already open: the muxer writes
// to the temporary file the job made exclusively, never to a file it opens
// again by name.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

// A seekable writer on `fd` (which stays the caller's); nullptr when out of
// memory. `interrupt` is checked before each write.
AVIOContext* openDescriptorWriter(int fd, const AVIOInterruptCB& interrupt);
// Flushes and frees the context (not the descriptor); 0, or a negative
// FFmpeg code if a write failed.
int closeDescriptorWriter(AVIOContext** context);
