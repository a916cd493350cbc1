#include "linux/huevideo/output_target.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/huevideo/job_failure.h"

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

OutputTarget::OutputTarget(const std::string& path, const std::string& inputPath) : path_(path) {
    const std::string folder = folderOf(path);
    struct stat folderInfo = {};
    if (baseOf(path).empty())
        failAt(Stage::Output, path, "names a folder, not a file");
    if (stat(folder.c_str(), &folderInfo) != 0)
        failAt(Stage::Output, path, "its folder " + folder + " does not exist");
    if (!S_ISDIR(folderInfo.st_mode))
        failAt(Stage::Output, path, folder + " is not a folder");
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        failAt(Stage::Output, path, "its folder " + folder + " may not be written (" + std::strerror(errno) + ")");
    struct stat outputInfo = {};
    if (stat(path.c_str(), &outputInfo) == 0) {
        if (S_ISDIR(outputInfo.st_mode))
            failAt(Stage::Output, path, "is a folder");
        if (!S_ISREG(outputInfo.st_mode))
            failAt(Stage::Output, path, "exists and is not a plain file");
        // Write permission is the file's own word, even for a user whom the
        // system would let write it anyway.
        if ((outputInfo.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            failAt(Stage::Output, path, "exists and is read-only");
        if (access(path.c_str(), W_OK) != 0)
            failAt(Stage::Output, path, "exists and may not be written (" + std::string(std::strerror(errno)) + ")");
        struct stat inputInfo = {};
        if (stat(inputPath.c_str(), &inputInfo) == 0 && inputInfo.st_dev == outputInfo.st_dev &&
            inputInfo.st_ino == outputInfo.st_ino)
            failAt(Stage::Output, path, "is the input itself");
    }
    temporary_ = (folder == "/" ? "" : folder) + "/." + baseOf(path) + ".part" + std::to_string(getpid());
    if (folder == "." && path.find('/') == std::string::npos)
        temporary_ = "." + path + ".part" + std::to_string(getpid());
}

OutputTarget::~OutputTarget() {
    if (!committed_)
        std::remove(temporary_.c_str());
}

void OutputTarget::commit() {
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        failAt(Stage::Output, path_, std::string("cannot be put in place (") + std::strerror(errno) + ")");
    committed_ = true;
}
