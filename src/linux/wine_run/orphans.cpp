#include "linux/wine_run/orphans.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "linux/wine_run/child_process.h"

namespace wine_run {

bool isOrphan(const ProcessFacts& process, unsigned long long before) {
    return process.wineLoader && process.ofPrefix && process.sameRoot && process.ours && process.startedAt != 0 &&
           process.startedAt < before;
}

unsigned long long ticksSinceBoot() {
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long perSecond = sysconf(_SC_CLK_TCK);
    return (unsigned long long)now.tv_sec * perSecond + (unsigned long long)now.tv_nsec * perSecond / 1000000000ULL;
}

namespace {

std::string readAll(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        if (text.size() > (1u << 20))
            break;
    }
    close(fd);
    return text;
}

// The fields of /proc/PID/stat after the command's name (which may hold
// spaces and parentheses of its own).
std::string statFieldsAfterName(int pid) {
    const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(") ");
    return close == std::string::npos ? "" : stat.substr(close + 2);
}

// Field `n` (from 3, the state, as proc(5) numbers them) of /proc/PID/stat.
std::string statField(const std::string& afterName, int n) {
    size_t at = 0;
    for (int field = 3; field < n; ++field) {
        at = afterName.find(' ', at);
        if (at == std::string::npos)
            return "";
        ++at;
    }
    return afterName.substr(at, afterName.find(' ', at) - at);
}

bool endsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool isWineLoader(const std::string& exe) {
    for (const char* name : {"/wine", "/wine-preloader", "/wine64", "/wine64-preloader"})
        if (endsWith(exe, name))
            return true;
    return false;
}

} // namespace

unsigned long long startOf(int pid) {
    return std::strtoull(statField(statFieldsAfterName(pid), 22).c_str(), nullptr, 10);
}

int endOrphans(const std::string& prefix, unsigned long long before) {
    struct stat root;
    if (stat("/", &root) != 0)
        return 0;
    const std::string wanted = "WINEPREFIX=" + prefix;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    int ended = 0;
    const uid_t user = geteuid();
    while (struct dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == getpid())
            continue;
        const std::string base = "/proc/" + std::to_string(pid);
        // The process's own descriptor first: what is checked after it is
        // that process, whatever later takes its id.
        const int endFd = processEndFd(pid_t(pid));
        if (endFd < 0)
            continue;
        ProcessFacts facts;
        char exe[4096];
        const ssize_t n = readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
        facts.wineLoader = n > 0 && isWineLoader(std::string(exe, size_t(n)));
        struct stat owner, theirRoot;
        facts.ours = stat(base.c_str(), &owner) == 0 && owner.st_uid == user;
        facts.sameRoot = stat((base + "/root").c_str(), &theirRoot) == 0 && theirRoot.st_dev == root.st_dev &&
                         theirRoot.st_ino == root.st_ino;
        if (facts.wineLoader && facts.ours && facts.sameRoot) {
            const std::string environment = readAll(base + "/environ");
            for (size_t at = 0; at < environment.size(); at = environment.find('\0', at) + 1) {
                if (environment.compare(at, wanted.size() + 1, wanted.c_str(), wanted.size() + 1) == 0) {
                    facts.ofPrefix = true;
                    break;
                }
                if (environment.find('\0', at) == std::string::npos)
                    break;
            }
            const std::string fields = statFieldsAfterName(int(pid));
            facts.startedAt = std::strtoull(statField(fields, 22).c_str(), nullptr, 10);
        }
        if (isOrphan(facts, before) && signalProcess(endFd, SIGKILL))
            ++ended;
        close(endFd);
    }
    closedir(proc);
    return ended;
}

} // namespace wine_run
