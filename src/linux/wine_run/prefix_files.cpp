#include "linux/wine_run/prefix_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/wine_run/owned_folder.h"

namespace wine_run {

namespace {

std::string readSmallFile(int folder, const char* name) {
    const int fd = openInFolder(folder, name, O_RDONLY);
    if (fd < 0)
        return "";
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? std::string(buffer, size_t(n)) : "";
}

// Whether the name Debian's Wine wrote is a plain folder name of its own.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

volatile sig_atomic_t alarmRang = 0;
void onAlarm(int) {
    alarmRang = 1;
}

} // namespace

std::string serverFolderOf(int prefix, const std::string& tmp) {
    struct stat folder;
    if (fstat(prefix, &folder) != 0)
        return "";
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", (unsigned long long)folder.st_dev,
                  (unsigned long long)folder.st_ino);
    std::string debian = readSmallFile(prefix, "wineserver");
    while (!debian.empty() && (debian.back() == '\n' || debian.back() == '\0'))
        debian.pop_back();
    if (plainName(debian))
        return tmp + "/" + debian + "/" + name;
    return tmp + "/.wine-" + std::to_string(geteuid()) + "/" + name;
}

bool forgetForeignServerFolder(int prefix, const std::string& tmp) {
    std::string name = readSmallFile(prefix, "wineserver");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
        name.pop_back();
    struct stat folder;
    if (!plainName(name) || lstat((tmp + "/" + name).c_str(), &folder) != 0 || folder.st_uid == geteuid())
        return false;
    return unlinkat(prefix, "wineserver", 0) == 0;
}

ServerIdentity probeServer(const std::string& serverFolder) {
    ServerIdentity server;
    if (serverFolder.empty())
        return server;
    const int lock = open((serverFolder + "/lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0)
        return server;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(lock, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid > 0) {
        server.pid = probe.l_pid;
        struct stat socket;
        if (stat((serverFolder + "/socket").c_str(), &socket) == 0) {
            server.socketInode = socket.st_ino;
            server.socketChangedNs = (long long)socket.st_ctim.tv_sec * 1000000000LL + socket.st_ctim.tv_nsec;
        }
    }
    close(lock);
    return server;
}

std::string keeperNoteText(const ServerIdentity& server, const std::string& display) {
    return std::to_string(server.pid) + " " + std::to_string(server.socketInode) + " " +
           std::to_string(server.socketChangedNs) + "\n" + display + "\n";
}

bool parseKeeperNote(const std::string& text, ServerIdentity& server, std::string& display) {
    // (Split by hand: a scanf "\n" would take an empty display's line too.)
    const size_t first = text.find('\n');
    if (first == std::string::npos)
        return false;
    long long pid = 0, changed = 0;
    unsigned long long inode = 0;
    char extra = 0;
    if (std::sscanf(text.substr(0, first).c_str(), "%lld %llu %lld %c", &pid, &inode, &changed, &extra) != 3 ||
        pid <= 0)
        return false;
    const std::string rest = text.substr(first + 1);
    const size_t end = rest.find('\n');
    if (end == std::string::npos)
        return false;
    server.pid = pid_t(pid);
    server.socketInode = inode;
    server.socketChangedNs = changed;
    display = rest.substr(0, end);
    return true;
}

bool hasEntry(int folder, const char* name) {
    return faccessat(folder, name, F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

PrefixFacts readPrefixFacts(int prefix, const std::string& serverFolder) {
    PrefixFacts facts;
    facts.made = hasEntry(prefix, kMadeNote);
    facts.server = probeServer(serverFolder);
    const int note = openInFolder(prefix, kKeeperNote, O_RDONLY);
    if (note >= 0) {
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (fcntl(note, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
            char buffer[512];
            const ssize_t n = pread(note, buffer, sizeof buffer, 0);
            facts.keeperAlive = true;
            if (n <= 0 || !parseKeeperNote(std::string(buffer, size_t(n)), facts.keeperServer, facts.keeperDisplay))
                facts.keeperServer = ServerIdentity{};
        }
        close(note);
    }
    facts.keeperRuns = facts.keeperAlive && hasEntry(prefix, kKeeperStarted);
    facts.desktopUp = facts.keeperAlive && hasEntry(prefix, kDesktopReady);
    return facts;
}

bool lockWithin(int fd, bool exclusive, int seconds) {
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno != EAGAIN && errno != EACCES)
        return false;
    // The blocking wait, ended by an alarm at the bound (no restart, so the
    // wait returns EINTR).
    struct sigaction ring = {}, before = {};
    ring.sa_handler = onAlarm;
    sigemptyset(&ring.sa_mask);
    sigaction(SIGALRM, &ring, &before);
    alarmRang = 0;
    alarm(unsigned(seconds > 0 ? seconds : 1));
    bool had = false;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLKW, &lock) == 0) {
            had = true;
            break;
        }
        if (errno != EINTR || alarmRang)
            break;
    }
    alarm(0);
    sigaction(SIGALRM, &before, nullptr);
    return had;
}

bool unlock(int fd) {
    struct flock lock = {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace wine_run
