#include "linux/huevideo/output/existing_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"

void checkExistingOutput(const std::string& output, ExistingOutput policy, bool canAsk, const AskUser& ask) {
    struct stat info = {};
    if (output == "-" || lstat(output.c_str(), &info) != 0)
        return;
    // What could not be replaced anyway (a folder, a read-only file) is the
    // output check's to refuse, in its own words.
    struct stat target = {};
    if (stat(output.c_str(), &target) == 0 &&
        (S_ISDIR(target.st_mode) || (target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        return;
    switch (policy) {
    case ExistingOutput::Replace:
        return;
    case ExistingOutput::Keep:
        failAt(Stage::Output, output, "exists; not replaced (-n)");
    case ExistingOutput::Ask:
        if (!canAsk)
            failAt(Stage::Output, output, "exists; give -y to replace it");
        if (!ask(output + " exists. Replace it? [y/N] "))
            failAt(Stage::Output, output, "exists; not replaced");
        return;
    }
}

bool askOnTerminal(const std::string& question) {
    std::fprintf(stderr, "huevideo: %s", question.c_str());
    std::fflush(stderr);
    std::string answer;
    for (;;) {
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (interrupted()) {
                std::fputc('\n', stderr);
                throwIfInterrupted();
            }
            continue;
        }
        if (n <= 0 || c == '\n')
            break;
        answer += c;
    }
    const size_t first = answer.find_first_not_of(" \t");
    return first != std::string::npos && (answer[first] == 'y' || answer[first] == 'Y');
}

bool canAskUser(const JobOptions& options) {
    return options.input != "-" && isatty(STDIN_FILENO) == 1;
}
