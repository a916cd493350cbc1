// What wine-run reads from the prefix's files: the server from its lock (a
// process that holds it, as Wine's server does), the keeper from its note's
// lock, the folders' owners and modes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "linux/wine_run/orphans.h"
#include "linux/wine_run/owned_folder.h"
#include "linux/wine_run/prefix_files.h"
#include "remove_tree.h"

namespace {

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char name[] = "/tmp/wine_run_test.XXXXXX";
        path = mkdtemp(name);
    }
    ~ScratchFolder() { removeTree(path); }
};

// A process that holds a POSIX write lock on `file` (as a Wine server holds
// its folder's "lock") until it is killed.
pid_t holdLock(const std::string& file) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0600);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        fcntl(fd, F_SETLK, &lock);
        (void)!write(ready[1], "x", 1);
        for (;;)
            pause();
    }
    char byte;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    return pid;
}

void end(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(ServerProbe, TheServerIsTheProcessHoldingTheLockAndNoneOnceItHasEnded) {
    ScratchFolder folder;
    EXPECT_EQ(wine_run::probeServer(folder.path).pid, 0) << "no lock file: no server";
    const pid_t server = holdLock(folder.path + "/lock");
    const int socket = open((folder.path + "/socket").c_str(), O_WRONLY | O_CREAT, 0600);
    close(socket);
    const wine_run::ServerIdentity found = wine_run::probeServer(folder.path);
    EXPECT_EQ(found.pid, server);
    EXPECT_NE(found.socketInode, 0u);
    end(server);
    // A server that crashed leaves its lock file and its socket: neither
    // makes it run.
    EXPECT_EQ(wine_run::probeServer(folder.path).pid, 0);
}

// Wine ends a program whose server connection closes with status 0, as if
// it had ended well, and a loaded machine may show the server's own end a
// while later: at the moment the connection closes, the lock must already
// say that the server is gone. (The connection is opened before the lock,
// as a lower descriptor, so that the order of closing cannot be what
// gives it.)
TEST(ServerProbe, AServersLockIsGoneWhenItsConnectionsClose) {
    for (int round = 1; round <= 20; ++round) {
        ScratchFolder folder;
        int connection[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, connection), 0);
        const pid_t server = holdLock(folder.path + "/lock");
        close(connection[1]);
        ASSERT_EQ(wine_run::probeServer(folder.path).pid, server) << "round " << round;
        kill(server, round % 2 != 0 ? SIGKILL : SIGTERM);
        struct pollfd closed = {connection[0], POLLIN, 0};
        ASSERT_EQ(poll(&closed, 1, 10000), 1) << "round " << round << ": the connection did not close in 10 s";
        char byte;
        ASSERT_EQ(read(connection[0], &byte, 1), 0) << "round " << round;
        EXPECT_EQ(wine_run::probeServer(folder.path).pid, 0)
            << "round " << round << ": the server's lock outlived its connection";
        close(connection[0]);
        waitpid(server, nullptr, 0);
    }
}

TEST(ServerProbe, ANewSocketIsANewServerWhateverItsProcessId) {
    ScratchFolder folder;
    const pid_t server = holdLock(folder.path + "/lock");
    close(open((folder.path + "/socket").c_str(), O_WRONLY | O_CREAT, 0600));
    const wine_run::ServerIdentity first = wine_run::probeServer(folder.path);
    // Wine's server makes its socket anew when it starts: another inode
    // (the old one kept open so the number cannot come back).
    const int old = open((folder.path + "/socket").c_str(), O_RDONLY);
    unlink((folder.path + "/socket").c_str());
    close(open((folder.path + "/socket").c_str(), O_WRONLY | O_CREAT, 0600));
    const wine_run::ServerIdentity second = wine_run::probeServer(folder.path);
    close(old);
    end(server);
    EXPECT_EQ(first.pid, second.pid);
    EXPECT_NE(first, second);
}

TEST(ServerFolder, NamedFromThePrefixAndAnotherUsersNameLetGo) {
    ScratchFolder prefix, tmp;
    const int fd = open(prefix.path.c_str(), O_RDONLY | O_DIRECTORY);
    struct stat folder;
    ASSERT_EQ(fstat(fd, &folder), 0);
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", (unsigned long long)folder.st_dev,
                  (unsigned long long)folder.st_ino);
    EXPECT_EQ(wine_run::serverFolderOf(fd, tmp.path), tmp.path + "/.wine-" + std::to_string(geteuid()) + "/" + name)
        << "Wine's own place";
    const int note = open((prefix.path + "/wineserver").c_str(), O_WRONLY | O_CREAT, 0400);
    ASSERT_EQ(write(note, "wine-AbC123", 11), 11);
    close(note);
    EXPECT_EQ(wine_run::serverFolderOf(fd, tmp.path), tmp.path + "/wine-AbC123/" + name) << "Debian's";
    mkdir((tmp.path + "/wine-AbC123").c_str(), 0700);
    EXPECT_FALSE(wine_run::forgetForeignServerFolder(fd, tmp.path)) << "the user's own folder stays named";
    if (geteuid() == 0) {
        // (Only root can make a folder another user owns.)
        ASSERT_EQ(chown((tmp.path + "/wine-AbC123").c_str(), 12345, 12345), 0);
        EXPECT_TRUE(wine_run::forgetForeignServerFolder(fd, tmp.path));
        EXPECT_FALSE(wine_run::hasEntry(fd, "wineserver"));
    }
    close(fd);
}

TEST(KeeperNote, ReadBackAsWrittenAndRefusedWhenTorn) {
    const wine_run::ServerIdentity server{123, 456, 789};
    wine_run::ServerIdentity read;
    std::string display;
    ASSERT_TRUE(wine_run::parseKeeperNote(wine_run::keeperNoteText(server, ":97"), read, display));
    EXPECT_EQ(read, server);
    EXPECT_EQ(display, ":97");
    ASSERT_TRUE(wine_run::parseKeeperNote(wine_run::keeperNoteText(server, ""), read, display));
    EXPECT_EQ(display, "");
    for (const char* torn : {"", "123 456", "123 456 789", "0 1 2\n\n", "x 1 2\n:1\n"})
        EXPECT_FALSE(wine_run::parseKeeperNote(torn, read, display)) << torn;
}

TEST(KeeperNote, TheKeeperIsAliveWhileItsNoteIsLockedAndForTheServerItNames) {
    ScratchFolder folder;
    const int prefix = open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
    close(open((folder.path + "/" + wine_run::kMadeNote).c_str(), O_WRONLY | O_CREAT, 0600));
    const wine_run::ServerIdentity server{321, 1, 2};
    const std::string text = wine_run::keeperNoteText(server, ":5");
    const int note = open((folder.path + "/" + wine_run::kKeeperNote).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(write(note, text.data(), text.size()), ssize_t(text.size()));
    EXPECT_FALSE(wine_run::readPrefixFacts(prefix, "").keeperAlive) << "a note nobody holds";
    ASSERT_TRUE(wine_run::lockWithin(note, true, 1));
    const wine_run::PrefixFacts facts = wine_run::readPrefixFacts(prefix, "");
    EXPECT_TRUE(facts.made);
    EXPECT_TRUE(facts.keeperAlive);
    EXPECT_EQ(facts.keeperServer, server);
    EXPECT_EQ(facts.keeperDisplay, ":5");
    EXPECT_FALSE(facts.desktopUp);
    close(open((folder.path + "/" + wine_run::kDesktopReady).c_str(), O_WRONLY | O_CREAT, 0600));
    EXPECT_TRUE(wine_run::readPrefixFacts(prefix, "").desktopUp);
    close(note);
    EXPECT_FALSE(wine_run::readPrefixFacts(prefix, "").keeperAlive) << "the keeper's end lets the lock go";
    close(prefix);
}

TEST(Locks, AnExclusiveLockWaitsForTheSharedOnesAndGivesUpAtItsBound) {
    ScratchFolder folder;
    const std::string path = folder.path + "/jobs";
    const int job = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    const int otherJob = open(path.c_str(), O_RDWR);
    const int restart = open(path.c_str(), O_RDWR);
    ASSERT_TRUE(wine_run::lockWithin(job, false, 1));
    ASSERT_TRUE(wine_run::lockWithin(otherJob, false, 1)) << "jobs share it";
    EXPECT_FALSE(wine_run::lockWithin(restart, true, 1)) << "not while jobs run";
    wine_run::unlock(job);
    wine_run::unlock(otherJob);
    EXPECT_TRUE(wine_run::lockWithin(restart, true, 1)) << "once they are done";
    close(job);
    close(otherJob);
    close(restart);
}

TEST(OwnFolder, VerdictsForOwnersAndModes) {
    struct stat folder = {};
    folder.st_mode = S_IFDIR | 0700;
    folder.st_uid = 1000;
    EXPECT_EQ(wine_run::folderVerdict(folder, 1000), wine_run::FolderVerdict::Own);
    EXPECT_EQ(wine_run::folderVerdict(folder, 1001), wine_run::FolderVerdict::OthersOwn);
    folder.st_mode = S_IFDIR | 0755;
    EXPECT_EQ(wine_run::folderVerdict(folder, 1000), wine_run::FolderVerdict::Own) << "read by others: narrowed";
    folder.st_mode = S_IFDIR | 0770;
    EXPECT_EQ(wine_run::folderVerdict(folder, 1000), wine_run::FolderVerdict::OthersCanWrite);
    folder.st_mode = S_IFDIR | 0703;
    EXPECT_EQ(wine_run::folderVerdict(folder, 1000), wine_run::FolderVerdict::OthersCanWrite);
    folder.st_mode = S_IFLNK | 0777;
    EXPECT_EQ(wine_run::folderVerdict(folder, 1000), wine_run::FolderVerdict::NotAFolder);
    folder.st_mode = S_IFDIR | 01777;
    EXPECT_FALSE(wine_run::anyoneCanReplaceEntries(folder)) << "sticky, as /tmp";
    folder.st_mode = S_IFDIR | 0777;
    EXPECT_TRUE(wine_run::anyoneCanReplaceEntries(folder));
}

TEST(OwnFolder, MadeWithMode700AndAnOwnFolderNarrowedToIt) {
    ScratchFolder folder;
    std::string failure;
    const std::string made = folder.path + "/cache/hue/wineprefix";
    const int fd = wine_run::openOwnFolder(made, failure);
    ASSERT_GE(fd, 0) << failure;
    close(fd);
    struct stat info;
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(stat((folder.path + "/cache/hue").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the parents it made";
    chmod(made.c_str(), 0755);
    close(wine_run::openOwnFolder(made, failure));
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(OwnFolder, ALinkAFileOrAFolderOthersCanWriteIsRefusedInOneLineNamingIt) {
    ScratchFolder folder;
    const std::string victim = folder.path + "/Documents";
    mkdir(victim.c_str(), 0700);
    struct Case {
        const char* name;
        void (*plant)(const std::string& path, const std::string& victim);
        const char* says;
    } const cases[] = {
        {"a link to another folder",
         [](const std::string& p, const std::string& v) { (void)!symlink(v.c_str(), p.c_str()); },
         " is not a folder of its own (a link or a file, owned by "},
        {"a file", [](const std::string& p, const std::string&) { close(open(p.c_str(), O_WRONLY | O_CREAT, 0600)); },
         " is not a folder of its own (a link or a file, owned by "},
        {"a folder others can write",
         [](const std::string& p, const std::string&) {
             mkdir(p.c_str(), 0700);
             chmod(p.c_str(), 0777);
         },
         " can be written by others (mode 0777): refused"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.path + "/planted";
        removeTree(path);
        c.plant(path, victim);
        std::string failure;
        EXPECT_EQ(wine_run::openOwnFolder(path, failure), -1) << c.name;
        EXPECT_EQ(failure.rfind("wine-run: " + path, 0), 0u) << c.name << ": " << failure;
        EXPECT_NE(failure.find(c.says), std::string::npos) << c.name << ": " << failure;
        EXPECT_EQ(failure.find('\n'), std::string::npos) << c.name;
    }
    struct stat info;
    ASSERT_EQ(stat(victim.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the folder the link points to is left as it was";
}

TEST(OwnFolder, AParentAnyoneCanReplaceEntriesInIsRefused) {
    ScratchFolder folder;
    const std::string shared = folder.path + "/shared";
    mkdir(shared.c_str(), 0700);
    chmod(shared.c_str(), 0777);
    std::string failure;
    EXPECT_EQ(wine_run::openOwnFolder(shared + "/hue", failure), -1);
    EXPECT_NE(failure.find(shared + " (owned by "), std::string::npos) << failure;
    EXPECT_NE(failure.find("can be written by anyone and is not sticky"), std::string::npos) << failure;
    chmod(shared.c_str(), 01777);
    const int fd = wine_run::openOwnFolder(shared + "/hue", failure);
    EXPECT_GE(fd, 0) << "a sticky folder, as /tmp: " << failure;
    close(fd);
}

TEST(Orphans, OnlyWineProcessesOfThisPrefixRootAndUserStartedBeforeTheBound) {
    wine_run::ProcessFacts orphan;
    orphan.wineLoader = orphan.ofPrefix = orphan.sameRoot = orphan.ours = true;
    orphan.startedAt = 100;
    EXPECT_TRUE(wine_run::isOrphan(orphan, 101));
    EXPECT_FALSE(wine_run::isOrphan(orphan, 100)) << "started with the new server";
    for (bool wine_run::ProcessFacts::*fact : {&wine_run::ProcessFacts::wineLoader, &wine_run::ProcessFacts::ofPrefix,
                                               &wine_run::ProcessFacts::sameRoot, &wine_run::ProcessFacts::ours}) {
        wine_run::ProcessFacts other = orphan;
        other.*fact = false;
        EXPECT_FALSE(wine_run::isOrphan(other, 101));
    }
    wine_run::ProcessFacts unknown = orphan;
    unknown.startedAt = 0;
    EXPECT_FALSE(wine_run::isOrphan(unknown, 101));
}

TEST(Orphans, AStartIsCountedInTheTicksOfTheBootClock) {
    const unsigned long long self = wine_run::startOf(getpid());
    EXPECT_GT(self, 0u);
    EXPECT_LE(self, wine_run::ticksSinceBoot());
}

} // namespace
