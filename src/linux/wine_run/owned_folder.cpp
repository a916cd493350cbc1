#include "linux/wine_run/owned_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace wine_run {

FolderVerdict folderVerdict(const struct stat& folder, uid_t user) {
    if (!S_ISDIR(folder.st_mode))
        return FolderVerdict::NotAFolder;
    if (folder.st_uid != user)
        return FolderVerdict::OthersOwn;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FolderVerdict::OthersCanWrite;
    return FolderVerdict::Own;
}

bool anyoneCanReplaceEntries(const struct stat& folder) {
    return (folder.st_mode & S_IWOTH) != 0 && (folder.st_mode & S_ISVTX) == 0;
}

namespace {

std::string userName(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
    return "uid " + std::to_string(uid);
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameIn(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkdir -p with mode 700 for what is missing; links on the way are the
// user's own choice of place and are followed.
void makeParents(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
}

} // namespace

std::string refusalLine(const std::string& path, const struct stat& folder, FolderVerdict verdict, uid_t user) {
    const std::string head = "wine-run: " + path;
    switch (verdict) {
    case FolderVerdict::NotAFolder:
        return head + " is not a folder of its own (a link or a file, owned by " + userName(folder.st_uid) +
               "): refused; remove it and run again";
    case FolderVerdict::OthersOwn:
        return head + " belongs to " + userName(folder.st_uid) + ", not to you (" + userName(user) +
               "): refused; use a folder of your own (XDG_CACHE_HOME or HUE_WINE_PREFIX)";
    case FolderVerdict::OthersCanWrite:
        return head + " (owned by " + userName(folder.st_uid) + ") can be written by others (mode " +
               modeText(folder.st_mode) + "): refused; make it yours alone (chmod 700) or remove it";
    case FolderVerdict::Own:
        break;
    }
    return "";
}

int openInFolder(int folder, const char* name, int flags) {
    return openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int openOwnFolder(const std::string& path, std::string& failure) {
    const uid_t user = geteuid();
    const std::string parent = parentOf(path), name = nameIn(path);
    if (name.empty() || name == "." || name == "..") {
        failure = "wine-run: " + path + " cannot be a Wine prefix folder (name it as a folder)";
        return -1;
    }
    makeParents(path);
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat parentStat;
    if (parentFd < 0 || fstat(parentFd, &parentStat) != 0) {
        failure = "wine-run: " + parent + " cannot be opened (" + std::strerror(errno) + ")";
        if (parentFd >= 0)
            close(parentFd);
        return -1;
    }
    if (anyoneCanReplaceEntries(parentStat)) {
        failure = "wine-run: " + parent + " (owned by " + userName(parentStat.st_uid) +
                  ") can be written by anyone and is not sticky, so another user could replace " + path +
                  ": refused; use a folder of your own";
        close(parentFd);
        return -1;
    }
    mkdirat(parentFd, name.c_str(), 0700);
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int openError = errno;
    struct stat folder;
    if (fd < 0) {
        // A link (ELOOP) or a file (ENOTDIR) where the folder should be, or
        // another user's folder this one may not even open.
        const bool seen = fstatat(parentFd, name.c_str(), &folder, AT_SYMLINK_NOFOLLOW) == 0;
        if (seen && (openError == ELOOP || openError == ENOTDIR))
            failure = refusalLine(path, folder, FolderVerdict::NotAFolder, user);
        else if (seen && S_ISDIR(folder.st_mode) && folder.st_uid != user)
            failure = refusalLine(path, folder, FolderVerdict::OthersOwn, user);
        else
            failure = "wine-run: " + path + " cannot be made or opened (" + std::strerror(openError) + ")";
        close(parentFd);
        return -1;
    }
    close(parentFd);
    const FolderVerdict verdict = fstat(fd, &folder) == 0 ? folderVerdict(folder, user) : FolderVerdict::NotAFolder;
    if (verdict != FolderVerdict::Own) {
        failure = refusalLine(path, folder, verdict, user);
        close(fd);
        return -1;
    }
    // Ours: no one else reads it either (the registry holds the user's
    // settings and paths).
    if ((folder.st_mode & 0077) != 0)
        fchmod(fd, 0700);
    return fd;
}

} // namespace wine_run
