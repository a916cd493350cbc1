#include "linux/wine_run/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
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
    if (failed != 0) {
        errno = failed;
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
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return false;
    }
}

bool signalProcess(int endFd, int signal) {
    return syscall(SYS_pidfd_send_signal, endFd, signal, nullptr, 0) == 0;
}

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
        waitChildWithin(pid, 5);
    }
    return status;
}

} // namespace wine_run
