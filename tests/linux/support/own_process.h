// A case's body run in a process of its own, for what stays noted in a
// process once it has happened (a stopping signal taken), so that it
// reaches no other case run in the same program.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <functional>
#include <string>

// What `body` returned in a child of this process, or "?" where the child
// told nothing within `bound` (it is then killed). The child makes no gtest
// checks: it says what it saw in what it returns, at most PIPE_BUF bytes
// (written at once, so read at once). It ends with _exit as soon as it has
// told, so that what it left waiting (a thread blocked in a queue) ends with
// it and nothing of the parent's (gtest's exit handlers) runs there.
inline std::string toldByOwnProcess(const std::function<std::string()>& body, std::chrono::milliseconds bound) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return "(no pipe for the child's report)";
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return "(no child process)";
    }
    if (child == 0) {
        close(report[0]);
        const std::string told = body();
        [[maybe_unused]] const ssize_t written = write(report[1], told.data(), told.size());
        _exit(0);
    }
    close(report[1]);
    std::string told;
    pollfd wait = {report[0], POLLIN, 0};
    if (poll(&wait, 1, int(bound.count())) == 1) {
        char buffer[PIPE_BUF];
        const ssize_t got = read(report[0], buffer, sizeof buffer);
        if (got > 0)
            told.assign(buffer, size_t(got));
    }
    close(report[0]);
    if (told.empty())
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return told.empty() ? "?" : told;
}
