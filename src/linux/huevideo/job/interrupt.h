// SIGINT, SIGTERM and SIGHUP end a job cleanly: the handler only notes the signal;
// the job sees it between frames (and FFmpeg's reads through
// interruptCallback), removes its half-written output and exits nonzero.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

// Installs the handlers (without SA_RESTART, so blocking calls return) and
// ignores SIGPIPE, so a filter process that dies shows as a failed write.
void installInterruptHandlers();

bool interrupted();

// A failure at the stage "interrupted" when a signal came.
void throwIfInterrupted();

// For AVFormatContext::interrupt_callback.
AVIOInterruptCB interruptCallback();

// Blocks SIGINT, SIGTERM and SIGHUP on the calling thread (for worker threads, so
// that the signal reaches the main thread).
void blockInterruptsOnThisThread();
