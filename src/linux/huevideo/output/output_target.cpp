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
#include "linux/huevideo/job/notes.h"

namespace {

std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder == ".")
        return name;
    return (folder == "/" ? "" : folder) + "/" + name;
}

// Temporaries of the output NAME are ".NAME.partPID" or ".NAME.partPID-N".
std::string temporaryPrefix(const std::string& name) {
    return "." + name + ".part";
}

bool isTemporaryName(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return name.find_first_not_of("0123456789-", prefix.size()) == std::string::npos;
}

// One job a process: the place its output went, where that was not its name.
std::string movedPlace;

std::string errnoText() {
    return std::strerror(errno);
}

// Renames `from` to `to` in `folder` unless `to` exists, in one step; true
// if it did exist. A failure at "output" for any other error.
bool putInPlaceUnlessTaken(int folder, const std::string& from, const std::string& to, const std::string& shown) {
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return false;
    if (errno == EEXIST)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        failAt(Stage::Output, shown, "cannot be put in place (" + errnoText() + ")");
    // A file system that cannot rename so: a second name, which is refused
    // where one exists, then the temporary one removed.
    if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
        if (errno == EEXIST)
            return true;
        failAt(Stage::Output, shown, "cannot be put in place (" + errnoText() + ")");
    }
    unlinkat(folder, from.c_str(), 0);
    return false;
}

} // namespace

const std::string& movedOutputPlace() {
    return movedPlace;
}

int removeStaleTemporaries(int folder, const std::string& name) {
    const std::string prefix = temporaryPrefix(name);
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return 0;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string found = entry->d_name;
        if (!isTemporaryName(found, prefix))
            continue;
        // Only a plain file of ours, never through a link; one that a live
        // job holds locked is that job's (and one made a moment ago may be
        // a live job's that has not locked it yet).
        const int fd = openat(folder, found.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened = {}, named = {};
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            opened.st_ctime + 2 < std::time(nullptr) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folder, found.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && unlinkat(folder, found.c_str(), 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

OutputTarget::OutputTarget(const std::string& path, const std::string& inputPath, bool mayReplace)
    : path_(path), place_(path), replaceAny_(mayReplace) {
    const int folder = place_.folder();
    const std::string& name = place_.name();
    replaced_ = inFolder(place_.folderPath(), name);
    if (faccessat(folder, ".", W_OK | X_OK, 0) != 0)
        failAt(Stage::Output, path, "its folder " + place_.folderPath() + " may not be written (" + errnoText() + ")");
    struct stat outputInfo = {};
    const bool exists = fstatat(folder, name.c_str(), &outputInfo, AT_SYMLINK_NOFOLLOW) == 0;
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
        if (faccessat(folder, name.c_str(), W_OK, 0) != 0)
            failAt(Stage::Output, path, "exists and may not be written (" + errnoText() + ")");
        struct stat inputInfo = {};
        if (stat(inputPath.c_str(), &inputInfo) == 0 && inputInfo.st_dev == outputInfo.st_dev &&
            inputInfo.st_ino == outputInfo.st_ino)
            failAt(Stage::Output, path, "is the input itself");
    }
    removeStaleTemporaries(folder, name);

    const std::string stem = temporaryPrefix(name) + std::to_string(getpid());
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporaryName_ = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        fd_ = openat(folder, temporaryName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            temporaryName_.clear();
            failAt(Stage::Output, path, "cannot be written (" + errnoText() + ")");
        }
    }
    if (fd_ < 0) {
        temporaryName_.clear();
        failAt(Stage::Output, path, "cannot be written (no free temporary name beside it)");
    }
    temporary_ = inFolder(place_.folderPath(), temporaryName_);
    // A new file is locked by no one else; the lock marks it as a live job's,
    // which another job's sweep of stale temporaries leaves alone. Without
    // it, that sweep could remove this one while the job writes it.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const std::string why = errnoText();
        unlinkat(folder, temporaryName_.c_str(), 0);
        close(fd_);
        fd_ = -1;
        temporaryName_.clear();
        failAt(Stage::Output, path,
               "cannot be written (its temporary file cannot be locked as a live job's: " + why + ")");
    }
    if (exists && fchmod(fd_, outputInfo.st_mode & 07777) != 0) {
        const std::string why = errnoText();
        unlinkat(folder, temporaryName_.c_str(), 0);
        close(fd_);
        failAt(Stage::Output, path, "its mode cannot be kept (" + why + ")");
    }
}

OutputTarget::~OutputTarget() {
    if (!committed_ && !temporaryName_.empty())
        unlinkat(place_.folder(), temporaryName_.c_str(), 0);
    if (fd_ >= 0)
        close(fd_);
}

void OutputTarget::commit() {
    if (fsync(fd_) != 0)
        failAt(Stage::Output, path_, "cannot be written (" + errnoText() + ")");
    const int folder = place_.folder();
    const std::string& name = place_.name();
    if (!replaceAny_) {
        // Another program may have made a file of that name while the job
        // ran; the user gave no word to replace it.
        if (putInPlaceUnlessTaken(folder, temporaryName_, name, path_))
            failAt(Stage::Output, path_, "appeared while the job ran; kept, give -y to replace it");
    } else if (renameat(folder, temporaryName_.c_str(), folder, name.c_str()) != 0) {
        failAt(Stage::Output, path_, "cannot be put in place (" + errnoText() + ")");
    }
    committed_ = true;
    close(fd_);
    fd_ = -1;
    const std::string moved = place_.movedTo();
    movedPlace = moved.empty() ? "" : inFolder(moved, name);
    if (!moved.empty())
        warn(path_ + ": its folder " + place_.folderPath() +
             " was moved while the job ran; the output went with it, to " + inFolder(moved, name));
}
