#include "linux/huevideo/job/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "linux/huevideo/job/job_failure.h"

namespace {

volatile std::sig_atomic_t signalSeen = 0;
// Made at the first wait that needs it (so that a job pressed for
// descriptors spends none on it before its pipes), never closed.
std::atomic<int> signalEvent{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read by the signal handler");

void markEvent(int event) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(event, &one, sizeof one);
}

// The first signal is the one told: a second one (a Ctrl-C after a
// SIGTERM) does not change what stopped the job.
void noteSignal(int signal) {
    if (signalSeen == 0)
        signalSeen = signal;
    const int event = signalEvent.load();
    if (event >= 0) {
        const int saved = errno;
        markEvent(event);
        errno = saved;
    }
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGTERM";
    }
}

int avioInterrupted(void*) {
    return interrupted() ? 1 : 0;
}

} // namespace

void installInterruptHandlers() {
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int interruptEvent() {
    int event = signalEvent.load();
    if (event >= 0)
        return event;
    const int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (made < 0)
        return -1;
    if (!signalEvent.compare_exchange_strong(event, made)) {
        close(made);
        return event;
    }
    // A signal that came before the event was there.
    if (signalSeen != 0)
        markEvent(made);
    return made;
}

bool interrupted() {
    return signalSeen != 0;
}

void throwIfInterrupted() {
    if (interrupted())
        failAt(Stage::Interrupted, signalName(signalSeen), "the job was stopped");
}

AVIOInterruptCB interruptCallback() {
    return AVIOInterruptCB{avioInterrupted, nullptr};
}

void blockInterruptsOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
