#include "linux/huevideo/job/interrupt.h"

#include <csignal>
#include <pthread.h>

#include "linux/huevideo/job/job_failure.h"

namespace {

volatile std::sig_atomic_t signalSeen = 0;

// The first signal is the one told: the job passes SIGINT on to its own
// threads that wait on pipes (see the video pipeline), which must not make
// a SIGTERM read as a Ctrl-C.
void noteSignal(int signal) {
    if (signalSeen == 0)
        signalSeen = signal;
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
