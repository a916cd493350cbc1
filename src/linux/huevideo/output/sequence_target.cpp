#include "linux/huevideo/output/sequence_target.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/huevideo/job/job_failure.h"

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names in `folder`, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool isNumberedPattern(const std::string& name) {
    const std::string part = lastPart(name);
    for (size_t at = part.find('%'); at != std::string::npos; at = part.find('%', at + 1)) {
        // (%% is a % of the name itself)
        if (at + 1 < part.size() && part[at + 1] == '%') {
            ++at;
            continue;
        }
        size_t digits = at + 1;
        while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9')
            ++digits;
        if (digits < part.size() && part[digits] == 'd')
            return true;
    }
    return false;
}

SequenceTarget::SequenceTarget(const std::string& pattern, bool mayReplace)
    : pattern_(pattern), folder_(folderOf(pattern)), mayReplace_(mayReplace) {
    if (!isNumberedPattern(pattern))
        failAt(Stage::Output, pattern, "a sequence's name holds a number to count its pictures (shot%03d.png)");
    struct stat info = {};
    if (stat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        failAt(Stage::Output, pattern, "its folder " + folder_ + " does not exist");
    if (access(folder_.c_str(), W_OK) != 0)
        failAt(Stage::Output, pattern, "its folder " + folder_ + " cannot be written");
    // mkdir makes the folder or fails: one that is there (a link planted
    // at the name too) is never used. Its name holds no % (the muxer reads
    // the one in the pattern's last part as the number).
    const std::string base = folder_ + "/.huevideo-pictures.part" + std::to_string(getpid());
    for (int attempt = 0; temporaryFolder_.empty(); ++attempt) {
        const std::string name = base + (attempt == 0 ? "" : "." + std::to_string(attempt));
        if (mkdir(name.c_str(), 0700) == 0)
            temporaryFolder_ = name;
        else if (errno != EEXIST || attempt == 100)
            failAt(Stage::Output, pattern,
                   "its pictures cannot be written there (" + std::string(std::strerror(errno)) + ")");
    }
    temporaryPattern_ = temporaryFolder_ + "/" + lastPart(pattern);
}

SequenceTarget::~SequenceTarget() {
    if (temporaryFolder_.empty())
        return;
    for (const std::string& name : namesIn(temporaryFolder_))
        unlink((temporaryFolder_ + "/" + name).c_str());
    rmdir(temporaryFolder_.c_str());
}

void SequenceTarget::commit() {
    const std::vector<std::string> names = namesIn(temporaryFolder_);
    if (!mayReplace_)
        for (const std::string& name : names) {
            struct stat info = {};
            if (lstat((folder_ + "/" + name).c_str(), &info) == 0)
                failAt(Stage::Output, pattern_,
                       (folder_ == "." ? name : folder_ + "/" + name) + " exists; give -y to replace it");
        }
    for (const std::string& name : names)
        if (rename((temporaryFolder_ + "/" + name).c_str(), (folder_ + "/" + name).c_str()) != 0)
            failAt(Stage::Output, pattern_, name + " cannot be put in place (" + std::strerror(errno) + ")");
    committed_ = true;
}
