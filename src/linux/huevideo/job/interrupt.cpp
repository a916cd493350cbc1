#include "linux/huevideo/job/interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <set>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "linux/huevideo/job/job_failure.h"

namespace {

volatile std::sig_atomic_t signalSeen = 0;
// Made at the first wait that needs it (so that a job pressed for
// descriptors spends none on it before its pipes), never closed.
std::atomic<int> signalEvent{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read by the signal handler");

// Posted by the handler at every signal (sem_post may be called there; a
// condition variable may not), taken by the thread that runs the wakes.
struct PostedSignals {
    sem_t posted;
    PostedSignals() { sem_init(&posted, 0, 0); }
};
PostedSignals signalsPosted;

// The wakes that live, and the lock the waking thread holds while it runs
// them; never destroyed, since that thread outlives main.
std::mutex& wakesLock() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
}
std::set<const InterruptWake*>& wakes() {
    static std::set<const InterruptWake*>* const live = new std::set<const InterruptWake*>;
    return *live;
}

sigset_t stoppingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Started with the signals blocked (they are the main thread's to take:
// its blocking calls return on them) and never ends.
void* runWakesAtEverySignal(void*) {
    for (;;) {
        if (sem_wait(&signalsPosted.posted) != 0)
            continue; // EINTR: the signals it takes are not the job's
        std::lock_guard<std::mutex> hold(wakesLock());
        for (const InterruptWake* wake : wakes())
            (*wake)();
    }
}

void markEvent(int event) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(event, &one, sizeof one);
}

// The first signal is the one told: a second one (a Ctrl-C after a
// SIGTERM) does not change what stopped the job.
void noteSignal(int signal) {
    if (signalSeen == 0)
        signalSeen = signal;
    const int saved = errno;
    const int event = signalEvent.load();
    if (event >= 0)
        markEvent(event);
    sem_post(&signalsPosted.posted);
    errno = saved;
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

InterruptWake::InterruptWake(std::function<void()> wake) : wake_(std::move(wake)) {
    std::lock_guard<std::mutex> hold(wakesLock());
    // Started once a process: a child forked from one that had it has not.
    static pid_t startedIn = 0;
    if (startedIn != getpid()) {
        // A small stack: it only runs the wakes, and a job under `ulimit -v`
        // has its address space counted.
        pthread_attr_t small;
        pthread_attr_init(&small);
        pthread_attr_setstacksize(&small, 256 * 1024);
        pthread_attr_setdetachstate(&small, PTHREAD_CREATE_DETACHED);
        const sigset_t stopping = stoppingSignals();
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &stopping, &before);
        pthread_t waker;
        const int failed = pthread_create(&waker, &small, runWakesAtEverySignal, nullptr);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        pthread_attr_destroy(&small);
        if (failed != 0)
            throw std::system_error(failed, std::generic_category(), "a thread to wake the waits at a signal");
        startedIn = getpid();
    }
    wakes().insert(this);
}

InterruptWake::~InterruptWake() {
    std::lock_guard<std::mutex> hold(wakesLock());
    wakes().erase(this);
}

AVIOInterruptCB interruptCallback() {
    return AVIOInterruptCB{avioInterrupted, nullptr};
}

void blockInterruptsOnThisThread() {
    const sigset_t stopping = stoppingSignals();
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
}
