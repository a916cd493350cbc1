/*
 * Starts child processes with chosen descriptors on 0, 1 and 2, and waits for them through pidfds,
 * which poll can watch with a time limit. One way of starting uses posix_spawn; the other forks by
 * hand, because the child must ask the kernel to kill it when its parent ends. Waiting for the end
 * and reaping are separate steps: a child that outlasts its limit stays unreaped, so its id still
 * belongs to it when it is killed.
 */
#include "linux/wine_run/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace wine_run {

pid_t startProcess(const std::vector<std::string>& argv, int in, int out, int err, bool ownSession) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const int wanted[3] = {in, out, err};
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_adddup2(&files, wanted[fd], fd);
    // Actions run in the order they were added, so the given descriptors are copied to 0, 1 and 2
    // before the originals above 2 are closed.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across an exec, and so does the signal mask; both are reset
    // so that the child can be interrupted as usual.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);
    std::vector<char*> words;
    for (const std::string& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, words[0], &files, &attributes, words.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns its error instead of setting errno. It is stored after the clean-up
    // calls, which could change errno.
    if (failed != 0) {
        errno = failed;
        return -1;
    }
    return pid;
}

pid_t startProgramEndingWithThisProcess(const std::vector<std::string>& argv, int in, int out, int err) {
    // Everything the child needs is made before the fork: after it, the
    // child calls only what is safe between a fork and an exec.
    std::vector<char*> words;
    for (const std::string& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    // The exec's failure comes back through a pipe that a successful exec
    // closes (the parent then reads nothing).
    int failure[2];
    if (pipe2(failure, O_CLOEXEC) != 0)
        return -1;
    sigset_t all, before;
    sigfillset(&all);
    // (no handler of this process may run in the child)
    sigprocmask(SIG_SETMASK, &all, &before);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The kernel ties this to the thread that forked, not to the whole process: if that thread
        // ends earlier, the program is killed then.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This process may have ended before the line above took effect.
        if (getppid() != parent)
            _exit(127);
        setsid();
        struct sigaction byDefault = {};
        // Done while all signals are still blocked, so that one already pending meets the default
        // action, not a handler copied from the parent.
        byDefault.sa_handler = SIG_DFL;
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGCHLD})
            sigaction(signal, &byDefault, nullptr);
        // Out of the way of 0, 1 and 2 first, whatever order they came in.
        const int wanted[3] = {fcntl(in, F_DUPFD_CLOEXEC, 3), fcntl(out, F_DUPFD_CLOEXEC, 3),
                               fcntl(err, F_DUPFD_CLOEXEC, 3)};
        // With `in` 1 and `out` 0, copying straight to 0 would overwrite `out` before its turn;
        // the copies from 3 up avoid that. dup2 also clears close-on-exec, so 0, 1 and 2 outlast
        // the exec.
        for (int fd = 0; fd < 3; ++fd)
            if (wanted[fd] < 0 || dup2(wanted[fd], fd) != fd)
                goto failed;
        // Nothing else of this process's; the failure pipe stays until the
        // exec (it is close-on-exec, as the copies above are).
        if (failure[1] > 3)
            close_range(3, unsigned(failure[1]) - 1, 0);
        // With the pipe's write end at 6, the call above closes 3 to 5 and this one everything
        // from 7 up.
        close_range(unsigned(failure[1]) + 1, ~0U, 0);
        {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
        }
        execvp(words[0], words.data());
    failed:
        const int error = errno;
        ssize_t ignored = write(failure[1], &error, sizeof error);
        (void)ignored;
        // _exit, not exit, which would run the parent's exit handlers and flush its copied output
        // buffers.
        _exit(127);
    }
    const int forkError = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // While the parent held this end open, the read below would never see the pipe close.
    close(failure[1]);
    if (pid < 0) {
        close(failure[0]);
        errno = forkError;
        return -1;
    }
    int error = 0;
    ssize_t got;
    while ((got = read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(failure[0]);
    // A whole int means that the exec failed. The child is then reaped here, since the caller gets
    // no id to wait for.
    if (got == ssize_t(sizeof error)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return -1;
    }
    return pid;
}

int processEndFd(pid_t pid) {
    return int(syscall(SYS_pidfd_open, pid, 0));
}

bool endsWithin(int endFd, int milliseconds) {
    struct pollfd wait = {endFd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&wait, 1, milliseconds);
        // 1 means the process has ended, 0 that the time ran out.
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return false;
    }
}

bool signalProcess(int endFd, int signal) {
    return syscall(SYS_pidfd_send_signal, endFd, signal, nullptr, 0) == 0;
}

// An exit with 3 gives 3, a death by SIGKILL (9) gives 137, and a status that is neither gives 1.
int shellStatus(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 1;
}

int waitChildWithin(pid_t pid, int seconds) {
    const int endFd = processEndFd(pid);
    if (endFd >= 0) {
        const bool ended = endsWithin(endFd, seconds * 1000);
        close(endFd);
        if (!ended)
            return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    return shellStatus(status);
}

int runQuietlyWithin(const std::vector<std::string>& argv, int seconds) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = startProcess(argv, null, null, null, true);
    if (null >= 0)
        close(null);
    if (pid < 0)
        return 127;
    const int status = waitChildWithin(pid, seconds);
    if (status < 0) {
        kill(pid, SIGKILL);
        // Reaps the killed child. The status returned stays -1, which tells the caller that the
        // bound was reached.
        waitChildWithin(pid, 5);
    }
    return status;
}

} // namespace wine_run
