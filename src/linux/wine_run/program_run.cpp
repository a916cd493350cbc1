#include "linux/wine_run/program_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "linux/wine_run/child_process.h"
#include "linux/wine_run/orphans.h"
#include "linux/wine_run/prefix_files.h"

namespace wine_run {

namespace {

// The grace a program has after its Ctrl-C.
constexpr int kBackstopMs = 5000;
// A frame moves through pipes of 1 MB in a few large reads and writes,
// where the default 64 KB pipe makes the program wait on the Wine server
// for every piece.
constexpr int kPipeBytes = 1 << 20;

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t programRuns = 0;

void onSignal(int signal) {
    if (!programRuns)
        _exit(128 + signal);
    const unsigned char byte = (unsigned char)signal;
    ssize_t ignored = write(signalPipe[1], &byte, 1);
    (void)ignored;
}

long long nowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void enlargeIfPipe(int fd) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
        fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

// The last job's time, which the keeper reads to know when the prefix has
// been idle long enough.
void markActivity(const Run& run) {
    futimens(run.jobsFd, nullptr);
}

} // namespace

void takeSignals() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

ProgramOutcome runProgram(const Run& run, const std::vector<std::string>& command, const ServerIdentity& server) {
    ProgramOutcome outcome;
    // The server's own descriptor, taken while it still holds the lock (so
    // it is that server, whatever later gets its id).
    const int serverEnd = server.pid != 0 ? processEndFd(server.pid) : -1;
    if (server.pid != 0 && (serverEnd < 0 || probeServer(run.serverFolder) != server)) {
        if (serverEnd >= 0)
            close(serverEnd);
        outcome.serverLost = outcome.neverStarted = true;
        return outcome;
    }
    enlargeIfPipe(0);
    enlargeIfPipe(1);
    std::vector<std::string> argv = {run.loader};
    argv.insert(argv.end(), command.begin(), command.end());
    markActivity(run);
    programRuns = 1;
    const pid_t child = startProgramEndingWithThisProcess(argv, 0, 1, 2);
    if (child < 0) {
        programRuns = 0;
        say("wine-run: " + run.loader + " could not be started (" + std::strerror(errno) + ")");
        outcome.status = 126;
        if (serverEnd >= 0)
            close(serverEnd);
        return outcome;
    }
    const int childEnd = processEndFd(child);
    const long long touchEveryMs = 1000LL * (run.warmSeconds / 2 < 1    ? 1
                                             : run.warmSeconds / 2 > 60 ? 60
                                                                        : run.warmSeconds / 2);
    long long nextTouch = nowMs() + touchEveryMs, backstop = 0;
    bool childEnded = false;
    while (!childEnded) {
        struct pollfd waits[3] = {{childEnd, POLLIN, 0}, {serverEnd, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        long long wake = nextTouch;
        if (backstop != 0 && backstop < wake)
            wake = backstop;
        const long long left = wake - nowMs();
        const int ready = poll(waits, 3, int(left < 0 ? 0 : left));
        if (ready < 0 && errno != EINTR)
            break;
        if (waits[0].revents != 0) {
            childEnded = true;
            break;
        }
        if (waits[1].revents != 0) {
            // The server went away under the program: nothing it waits on
            // will ever answer. It and whatever it started end now, and so
            // does what the server left behind.
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            outcome.serverLost = true;
            break;
        }
        if (waits[2].revents != 0) {
            unsigned char signal = 0;
            while (read(signalPipe[0], &signal, 1) == 1) {
            }
            kill(child, SIGINT);
            if (backstop == 0)
                backstop = nowMs() + kBackstopMs;
        }
        if (backstop != 0 && nowMs() >= backstop) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            backstop = 0;
        }
        if (nowMs() >= nextTouch) {
            markActivity(run);
            nextTouch = nowMs() + touchEveryMs;
        }
    }
    int waitStatus = 0;
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    programRuns = 0;
    outcome.status = shellStatus(waitStatus);
    // A program whose server went away as it ended may have taken an error
    // for the end of its input and ended well with its work cut short (Wine
    // ends a program whose server connection closes with status 0). A dying
    // server has given up its lock by then: the kernel drops a process's
    // locks as it closes its descriptors, and lets its sockets go only
    // after. Its end can come a while later on a loaded machine, so the
    // lock tells; a program that failed also waits a moment for the end.
    if (!outcome.serverLost && serverEnd >= 0 &&
        (probeServer(run.serverFolder) != server || endsWithin(serverEnd, outcome.status != 0 ? 50 : 0)))
        outcome.serverLost = true;
    if (outcome.serverLost)
        endOrphans(run.prefix, ticksSinceBoot());
    markActivity(run);
    if (childEnd >= 0)
        close(childEnd);
    if (serverEnd >= 0)
        close(serverEnd);
    return outcome;
}

} // namespace wine_run
