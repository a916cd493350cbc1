// SIGINT, SIGTERM and SIGHUP end a job cleanly: the handler only notes the
// signal (and makes interruptEvent readable); the job sees it between frames
// (FFmpeg's reads through interruptCallback, the pipes' waits through
// interruptEvent), removes its half-written output and exits nonzero.
#pragma once
#include <functional>

extern "C" {
#include <libavformat/avio.h>
}

// Installs the handlers (without SA_RESTART, so blocking calls return) and
// ignores SIGPIPE, so a filter process that dies shows as a failed write.
void installInterruptHandlers();

bool interrupted();

// A descriptor that becomes readable when a stopping signal comes (and
// stays so), for the threads that wait on the host program's pipes: a
// signal cannot wake a thread that blocks it, nor one that was about to
// wait when it came, but a wait on this descriptor sees it either way.
// Made at the first call (-1 where no descriptor is to be had: the waits
// then end only with the pipes).
int interruptEvent();

// Runs `wake` on a thread of its own (never in the handler) each time a
// stopping signal comes, for as long as it lives: for the waits on a
// condition variable, which a handler cannot notify. Since interrupted()
// is true before anything is woken, a wait that looks at it under the lock
// `wake` takes neither misses the signal nor wakes for anything else.
// `wake` has returned, and is not called again, once the destructor has.
class InterruptWake {
public:
    explicit InterruptWake(std::function<void()> wake);
    ~InterruptWake();
    InterruptWake(const InterruptWake&) = delete;
    InterruptWake& operator=(const InterruptWake&) = delete;

    void operator()() const { wake_(); }

private:
    const std::function<void()> wake_;
};

// A failure at the stage "interrupted" when a signal came.
void throwIfInterrupted();

// For AVFormatContext::interrupt_callback.
AVIOInterruptCB interruptCallback();

// Blocks SIGINT, SIGTERM and SIGHUP on the calling thread (for worker threads, so
// that the signal reaches the main thread).
void blockInterruptsOnThisThread();
