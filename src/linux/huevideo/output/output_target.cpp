#include "linux/huevideo/output/output_target.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/huevideo/job/job_failure.h"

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

std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder == ".")
        return name;
    return (folder == "/" ? "" : folder) + "/" + name;
}

// Temporaries of the output NAME are ".NAME.partPID" or ".NAME.partPID-N".
std::string temporaryPrefix(const std::string& path) {
    return "." + baseOf(path) + ".part";
}

bool isTemporaryName(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return name.find_first_not_of("0123456789-", prefix.size()) == std::string::npos;
}

std::string errnoText() {
    return std::strerror(errno);
}

// Renames `from` to `to` unless `to` exists, in one step; true if it did
// exist. A failure at "output" for any other error.
bool putInPlaceUnlessTaken(const std::string& from, const std::string& to, const std::string& shown) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return false;
    if (errno == EEXIST)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        failAt(Stage::Output, shown, "cannot be put in place (" + errnoText() + ")");
    // A file system that cannot rename so: a second name, which is refused
    // where one exists, then the temporary one removed.
    if (link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return true;
        failAt(Stage::Output, shown, "cannot be put in place (" + errnoText() + ")");
    }
    unlink(from.c_str());
    return false;
}

} // namespace

int removeStaleTemporaries(const std::string& path) {
    const std::string folder = folderOf(path), prefix = temporaryPrefix(path);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name, prefix))
            continue;
        // Only a plain file of ours, never through a link; one that a live
        // job holds locked is that job's (and one made a moment ago may be
        // a live job's that has not locked it yet).
        const int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened = {}, named = {};
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            opened.st_ctime + 2 < std::time(nullptr) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirfd(dir), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && unlinkat(dirfd(dir), name.c_str(), 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

OutputTarget::OutputTarget(const std::string& path, const std::string& inputPath, bool mayReplace)
    : path_(path), replaced_(path), replaceAny_(mayReplace) {
    if (baseOf(path).empty())
        failAt(Stage::Output, path, "names a folder, not a file");
    struct stat linkInfo = {};
    if (lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        // The link stays; the file it points to is the one replaced.
        char* target = realpath(path.c_str(), nullptr);
        if (target == nullptr)
            failAt(Stage::Output, path, "is a link to a file that does not exist");
        replaced_ = target;
        std::free(target);
    }
    const std::string folder = folderOf(replaced_);
    struct stat folderInfo = {};
    if (stat(folder.c_str(), &folderInfo) != 0)
        failAt(Stage::Output, path, "its folder " + folder + " does not exist");
    if (!S_ISDIR(folderInfo.st_mode))
        failAt(Stage::Output, path, folder + " is not a folder");
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        failAt(Stage::Output, path, "its folder " + folder + " may not be written (" + errnoText() + ")");
    struct stat outputInfo = {};
    const bool exists = stat(replaced_.c_str(), &outputInfo) == 0;
    replaceAny_ = replaceAny_ || exists;
    if (exists) {
        if (S_ISDIR(outputInfo.st_mode))
            failAt(Stage::Output, path, "is a folder");
        if (!S_ISREG(outputInfo.st_mode))
            failAt(Stage::Output, path, "exists and is not a plain file");
        // Write permission is the file's own word, even for a user whom the
        // system would let write it anyway.
        if ((outputInfo.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            failAt(Stage::Output, path, "exists and is read-only");
        if (access(replaced_.c_str(), W_OK) != 0)
            failAt(Stage::Output, path, "exists and may not be written (" + errnoText() + ")");
        struct stat inputInfo = {};
        if (stat(inputPath.c_str(), &inputInfo) == 0 && inputInfo.st_dev == outputInfo.st_dev &&
            inputInfo.st_ino == outputInfo.st_ino)
            failAt(Stage::Output, path, "is the input itself");
    }
    removeStaleTemporaries(replaced_);

    const std::string stem = inFolder(folder, temporaryPrefix(replaced_)) + std::to_string(getpid());
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        fd_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            failAt(Stage::Output, path, "cannot be written (" + errnoText() + ")");
    }
    if (fd_ < 0)
        failAt(Stage::Output, path, "cannot be written (no free temporary name beside it)");
    // A new file is locked by no one else; the lock marks it as a live job's.
    flock(fd_, LOCK_EX | LOCK_NB);
    if (exists && fchmod(fd_, outputInfo.st_mode & 07777) != 0)
        failAt(Stage::Output, path, "its mode cannot be kept (" + errnoText() + ")");
}

OutputTarget::~OutputTarget() {
    if (!committed_ && !temporary_.empty())
        unlink(temporary_.c_str());
    if (fd_ >= 0)
        close(fd_);
}

void OutputTarget::commit() {
    if (fsync(fd_) != 0)
        failAt(Stage::Output, path_, "cannot be written (" + errnoText() + ")");
    if (!replaceAny_) {
        // Another program may have made a file of that name while the job
        // ran; the user gave no word to replace it.
        if (putInPlaceUnlessTaken(temporary_, replaced_, path_))
            failAt(Stage::Output, path_, "appeared while the job ran; kept, give -y to replace it");
    } else if (std::rename(temporary_.c_str(), replaced_.c_str()) != 0) {
        failAt(Stage::Output, path_, "cannot be put in place (" + errnoText() + ")");
    }
    committed_ = true;
    close(fd_);
    fd_ = -1;
}
