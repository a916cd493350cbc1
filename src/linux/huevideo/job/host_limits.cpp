#include "linux/huevideo/job/host_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/huevideo/job/job_failure.h"

namespace {

// Open files: what the host program is raised to where the hard limit
// allows, and under which a failure of it is said to be likely that limit's
// (one worker under Wine takes 24, the default workers of a 15-processor
// machine 80).
constexpr rlim_t kWantedFiles = 4096, kComfortableFiles = 256;

} // namespace

void prepareHostEnvironment() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
        const std::string subject = std::string("TMPDIR=") + tmp;
        const std::string why = "; the host program's Wine server makes its folder there";
        struct stat info = {};
        if (tmp[0] != '/')
            failAt(Stage::Filter, subject, "is not an absolute path" + why);
        if (stat(tmp, &info) != 0)
            failAt(Stage::Filter, subject, std::string("is not there (") + std::strerror(errno) + ")" + why);
        if (!S_ISDIR(info.st_mode))
            failAt(Stage::Filter, subject, "is not a folder" + why);
        if (access(tmp, W_OK | X_OK) != 0)
            failAt(Stage::Filter, subject, std::string("may not be written (") + std::strerror(errno) + ")" + why);
    }
    rlimit files = {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kWantedFiles && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max == RLIM_INFINITY ? kWantedFiles : std::min(files.rlim_max, kWantedFiles);
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

std::string limitsHint() {
    std::string hint;
    rlimit files = {}, space = {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kComfortableFiles)
        hint = "open files are limited to " + std::to_string(files.rlim_cur) + " here (ulimit -n)";
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        hint += (hint.empty() ? "" : "; ") + std::string("address space is limited to ") +
                std::to_string(space.rlim_cur >> 20) + " MB here (ulimit -v)";
    return hint;
}
