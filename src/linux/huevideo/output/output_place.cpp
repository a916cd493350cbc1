#include "linux/huevideo/output/output_place.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "linux/huevideo/job/job_failure.h"

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

std::deque<std::string> namesOf(const std::string& path) {
    std::deque<std::string> names;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at)
            names.push_back(path.substr(at, end - at));
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return names;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".")
        return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// The lexical parent, for messages only (the walk itself goes by ".." in
// the folder held).
std::string parentOf(const std::string& folder) {
    if (folder == "/")
        return folder;
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos)
        return folder.empty() || folder == "." ? ".." : ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string userName(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry != nullptr ? std::string(entry->pw_name) : "uid " + std::to_string(uid);
}

int openFolderOrFail(int at, const char* name, const std::string& shown, const std::string& path) {
    const int fd = openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failAt(Stage::Output, path, "its folder " + shown + " cannot be opened (" + std::strerror(errno) + ")");
    return fd;
}

// The path the kernel gives an open descriptor now (empty if unknown).
std::string pathOfDescriptor(int fd) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 && size_t(n) < sizeof buffer ? std::string(buffer, size_t(n)) : std::string();
}

} // namespace

bool mayFollowLink(const struct stat& link, const struct stat& folder, uid_t user) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == user || link.st_uid == folder.st_uid;
}

OutputPlace::OutputPlace(const std::string& path) {
    try {
        walk(path);
    } catch (...) {
        if (folder_ >= 0)
            close(folder_);
        throw;
    }
}

void OutputPlace::walk(const std::string& path) {
    std::deque<std::string> names = namesOf(path);
    const bool fromRoot = !path.empty() && path[0] == '/';
    std::string shown = fromRoot ? "/" : ".";
    folder_ = openFolderOrFail(AT_FDCWD, fromRoot ? "/" : ".", shown, path);
    int links = 0;
    bool lastWasLink = false;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const bool last = names.empty();
        if (name == "." || name == "..") {
            if (last)
                failAt(Stage::Output, path, "names a folder, not a file");
            const int parent = openFolderOrFail(folder_, name.c_str(), shown, path);
            close(folder_);
            folder_ = parent;
            if (name == "..")
                shown = parentOf(shown);
            continue;
        }
        const std::string here = joined(shown, name);
        const int fd = openat(folder_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT && last) {
                if (lastWasLink)
                    failAt(Stage::Output, path, "is a link to a file that does not exist (" + here + ")");
                name_ = name; // a new file
                break;
            }
            if (errno == ENOENT)
                failAt(Stage::Output, path, "its folder " + here + " does not exist");
            if (errno == ENOTDIR)
                failAt(Stage::Output, path, shown + " is not a folder");
            failAt(Stage::Output, path, here + " cannot be reached (" + std::strerror(errno) + ")");
        }
        struct stat info = {};
        if (fstat(fd, &info) != 0) {
            close(fd);
            failAt(Stage::Output, path, here + " cannot be looked at (" + std::strerror(errno) + ")");
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat folderInfo = {};
            if (fstat(folder_, &folderInfo) != 0 || !mayFollowLink(info, folderInfo, geteuid())) {
                close(fd);
                failAt(Stage::Output, path,
                       (here == path ? std::string("is") : here + " is") + " a link made by " + userName(info.st_uid) +
                           " in " + shown +
                           ", a folder every user may write; it is not followed (remove it or name another output)");
            }
            char target[PATH_MAX];
            const ssize_t n = readlinkat(fd, "", target, sizeof target);
            close(fd);
            if (n <= 0 || size_t(n) >= sizeof target)
                failAt(Stage::Output, path, here + " is a link that cannot be read");
            if (++links > kMostLinks)
                failAt(Stage::Output, path, "passes through more than " + std::to_string(kMostLinks) + " links");
            const std::string to(target, size_t(n));
            std::deque<std::string> more = namesOf(to);
            names.insert(names.begin(), more.begin(), more.end());
            if (to[0] == '/') {
                close(folder_);
                shown = "/";
                folder_ = openFolderOrFail(AT_FDCWD, "/", shown, path);
            }
            if (last && more.empty())
                failAt(Stage::Output, path, "is a link to a folder, not a file (" + here + ")");
            lastWasLink = last;
            continue;
        }
        if (last) {
            close(fd);
            if (S_ISDIR(info.st_mode))
                failAt(Stage::Output, path, "is a folder");
            name_ = name;
            break;
        }
        if (!S_ISDIR(info.st_mode)) {
            close(fd);
            failAt(Stage::Output, path, here + " is not a folder");
        }
        close(folder_);
        folder_ = fd;
        shown = here;
    }
    if (name_.empty())
        failAt(Stage::Output, path, "names a folder, not a file");
    folderPath_ = shown;
    openedAt_ = pathOfDescriptor(folder_);
}

OutputPlace::~OutputPlace() {
    if (folder_ >= 0)
        close(folder_);
}

std::string OutputPlace::movedTo() const {
    struct stat held = {}, named = {};
    if (fstat(folder_, &held) != 0)
        return "";
    const std::string& heldPath = openedAt_.empty() ? folderPath_ : openedAt_;
    if (stat(heldPath.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        return "";
    const std::string now = pathOfDescriptor(folder_);
    return now.empty() ? "an unknown place" : now;
}
