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
// Measured: the host program under Wine starts with 24 open files and one
// worker, and takes about 4 more for each worker beyond it.
constexpr rlim_t kFewestFiles = 24, kFilesBeforeWorkers = 20, kFilesPerWorker = 4;

rlim_t openFilesLimit() {
    rlimit files = {};
    return getrlimit(RLIMIT_NOFILE, &files) == 0 ? files.rlim_cur : RLIM_INFINITY;
}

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
    // Under fewer, Wine does not start it, and may hang while it tries.
    const rlim_t limit = openFilesLimit();
    if (limit < kFewestFiles)
        failAt(Stage::Filter, "ulimit -n " + std::to_string(limit),
               "fewer open files than the host program needs under Wine (" + std::to_string(kFewestFiles) +
                   ", with one worker)");
}

int hostWorkersWithinLimits() {
    const rlim_t limit = openFilesLimit();
    if (limit >= kComfortableFiles)
        return 0;
    return int(std::max<rlim_t>(1, (limit - std::min(limit, kFilesBeforeWorkers)) / kFilesPerWorker));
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
