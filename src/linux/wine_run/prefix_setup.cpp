#include "linux/wine_run/prefix_setup.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "linux/wine_run/child_process.h"
#include "linux/wine_run/half_made_prefix.h"
#include "linux/wine_run/orphans.h"
#include "linux/wine_run/owned_folder.h"
#include "linux/wine_run/prefix_files.h"

namespace wine_run {

namespace {

// The bounds of the set-up's waits. A prefix is made once (about 600 MB of
// files, 8 s on an idle machine, far longer on a loaded one); the rest
// takes a fraction of a second.
constexpr int kMakeSeconds = 600;
constexpr int kRegistrySeconds = 120;
constexpr int kServerStartSeconds = 30;
constexpr int kBootServerEndSeconds = 30;
constexpr int kStopSeconds = 10;
constexpr int kIdleSeconds = 120;
constexpr int kDesktopSeconds = 60;

// Wine's server works under /tmp (Debian's Wine under $TMPDIR, which
// wine-run sets to this for every Wine process, so that one prefix never
// gets two servers).
constexpr const char* kServerTmp = "/tmp";

std::string windowsPath(const std::string& linuxPath) {
    return "Z:" + linuxPath;
}

int nullFd() {
    static int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    return null;
}

bool makePrefix(Run& run) {
    // A new prefix is a 32-bit one where Wine's 32-bit loader is there: the
    // module and the host program are 32-bit, and a 32-bit prefix is half
    // the size of a 64-bit one and boots faster. An existing prefix keeps
    // the kind it was made as (Wine refuses to change it).
    if (hasEntry(run.prefixFd, kMakingNote)) {
        if (!emptyHalfMadePrefix(run.prefixFd)) {
            say("wine-run: the Wine prefix " + run.prefix + " was left half made by a run cut short and cannot be " +
                "emptied (" + std::strerror(errno) + "); remove it and run again");
            return false;
        }
        say("wine-run: the Wine prefix " + run.prefix + " was left half made by a run cut short; it is made again");
    }
    const bool fresh = !hasEntry(run.prefixFd, "system.reg");
    if (fresh) {
        // Marked as ours until it is made: what a cut-short making leaves
        // is then known for ours to remove (see half_made_prefix.h).
        const int mark = openInFolder(run.prefixFd, kMakingNote, O_WRONLY | O_CREAT);
        if (mark >= 0)
            close(mark);
    }
    if (fresh && access("/usr/lib/wine/wine", X_OK) == 0)
        setenv("WINEARCH", "win32", 1);
    const int made = runQuietlyWithin({run.loader, "wineboot", "-u"}, kMakeSeconds);
    if (made < 0 || made != 0) {
        unsetenv("WINEARCH");
        if (made < 0)
            say("wine-run: making the Wine prefix " + run.prefix + " took longer than " + std::to_string(kMakeSeconds) +
                " s (wineboot -u had not ended) and was stopped; run again, or "
                "remove " +
                run.prefix + " first");
        else
            say("wine-run: wineboot -u could not make the Wine prefix " + run.prefix + " (status " +
                std::to_string(made) + "); remove it and run again, or see `WINEDEBUG=err+all wineboot -u`");
        run.serverFolder = serverFolderOf(run.prefixFd, kServerTmp);
        const ServerIdentity left = probeServer(run.serverFolder);
        if (left.pid != 0)
            stopServerNow(run, left);
        return false;
    }
    // A program that crashes ends with its status instead of waiting on a
    // crash dialog that no one on a virtual display would close.
    runQuietlyWithin({run.loader, "reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog", "/t",
                      "REG_DWORD", "/d", "0", "/f"},
                     kRegistrySeconds);
    // The boot of every new server starts the services set to start with
    // it, one after another, before any program runs: the event log, the
    // network drivers and plug and play serve nothing of ours (no program
    // here logs events, uses the network or waits for devices), and start
    // only when asked for. The drive manager stays: Wine's drives are its.
    for (const char* service : {"Eventlog", "NDIS", "nsiproxy", "PlugPlay"})
        runQuietlyWithin({run.loader, "reg", "add",
                          std::string("HKLM\\System\\CurrentControlSet\\Services\\") + service, "/v", "Start", "/t",
                          "REG_DWORD", "/d", "3", "/f"},
                         kRegistrySeconds);
    unsetenv("WINEARCH");
    // The registry is written when the boot's server ends, a moment after
    // its last program: the prefix is made once it has. A program of the
    // boot that never ends (a plugplay.exe blocked on its pipe) would keep
    // it up for ever: at the bound it is stopped, with its programs.
    run.serverFolder = serverFolderOf(run.prefixFd, kServerTmp);
    const ServerIdentity boot = probeServer(run.serverFolder);
    if (boot.pid != 0) {
        const int endFd = processEndFd(boot.pid);
        if (endFd >= 0 && probeServer(run.serverFolder).pid == boot.pid &&
            !endsWithin(endFd, kBootServerEndSeconds * 1000)) {
            say("wine-run: the Wine server that made the prefix " + run.prefix + " still ran " +
                std::to_string(kBootServerEndSeconds) +
                " s after it (a program of the boot had not ended); it "
                "was stopped with its programs");
            stopServerNow(run, boot);
        }
        if (endFd >= 0)
            close(endFd);
    }
    const int note = openInFolder(run.prefixFd, kMadeNote, O_WRONLY | O_CREAT);
    if (note < 0) {
        say("wine-run: " + run.prefix + "/" + kMadeNote + " cannot be written (" + std::strerror(errno) + ")");
        return false;
    }
    close(note);
    unlinkat(run.prefixFd, kMakingNote, 0);
    return true;
}

bool startServer(Run& run) {
    // HUE_WINE_SERVER_CORES=1 (the test suite's): a server that crashes
    // leaves its core dump in its folder, which shows the crash for what it
    // is (and lets a test case run again).
    struct rlimit cores, before;
    const bool dumpCores = std::getenv("HUE_WINE_SERVER_CORES") != nullptr &&
                           std::strcmp(std::getenv("HUE_WINE_SERVER_CORES"), "1") == 0 &&
                           getrlimit(RLIMIT_CORE, &before) == 0;
    if (dumpCores) {
        cores = before;
        cores.rlim_cur = cores.rlim_max;
        setrlimit(RLIMIT_CORE, &cores);
    }
    const int status = runQuietlyWithin({"wineserver", "-p" + std::to_string(serverLingerSeconds(run.warmSeconds))},
                                        kServerStartSeconds);
    if (dumpCores)
        setrlimit(RLIMIT_CORE, &before);
    run.serverFolder = serverFolderOf(run.prefixFd, kServerTmp);
    if (status < 0) {
        say("wine-run: the Wine server for " + run.prefix + " was not up " + std::to_string(kServerStartSeconds) +
            " s after wineserver started; see whether `WINEPREFIX=" + run.prefix + " wineserver -f -d1` runs");
        return false;
    }
    // (Status 2: a server another program started meanwhile holds the
    // prefix; it serves.)
    if (probeServer(run.serverFolder).pid == 0) {
        say("wine-run: no Wine server runs for " + run.prefix + " after wineserver ended (status " +
            std::to_string(status) + "); see whether `WINEPREFIX=" + run.prefix + " wineserver -f -d1` runs");
        return false;
    }
    return true;
}

bool startKeeper(Run& run) {
    if (run.keeper.empty())
        return true;
    // A new note, so that no keeper of an earlier server holds its lock.
    unlinkat(run.prefixFd, kKeeperNote, 0);
    unlinkat(run.prefixFd, kKeeperStarted, 0);
    unlinkat(run.prefixFd, kDesktopReady, 0);
    const int note = openInFolder(run.prefixFd, kKeeperNote, O_RDWR | O_CREAT | O_EXCL);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (note < 0 || fcntl(note, F_OFD_SETLK, &lock) != 0) {
        say("wine-run: " + run.prefix + "/" + kKeeperNote + " cannot be made (" + std::strerror(errno) + ")");
        if (note >= 0)
            close(note);
        return false;
    }
    const ServerIdentity server = probeServer(run.serverFolder);
    const std::string text = keeperNoteText(server, run.need.display);
    if (write(note, text.data(), text.size()) != ssize_t(text.size())) {
        say("wine-run: " + run.prefix + "/" + kKeeperNote + " cannot be written (" + std::strerror(errno) + ")");
        close(note);
        return false;
    }
    // The keeper holds the note (and so its lock) as its standard input for
    // as long as it lives, and nothing else of anyone's.
    const pid_t keeper = startProcess({run.loader, run.keeper, windowsPath(run.prefix + "/" + kKeeperStarted),
                                       windowsPath(run.prefix + "/" + kDesktopReady),
                                       windowsPath(run.prefix + "/" + kJobsFile), std::to_string(run.warmSeconds)},
                                      note, nullFd(), nullFd(), true);
    close(note);
    if (keeper < 0) {
        say("wine-run: the desktop keeper " + run.keeper + " could not be started (" + std::strerror(errno) + ")");
        return false;
    }
    return true;
}

} // namespace

std::string crashDumpOf(const Run& run, long long notBeforeSeconds) {
    const std::string core = run.serverFolder + "/core";
    struct stat dump;
    if (run.serverFolder.empty() || lstat(core.c_str(), &dump) != 0 || !S_ISREG(dump.st_mode) ||
        dump.st_mtime < notBeforeSeconds)
        return "";
    return core;
}

void say(const std::string& line) {
    const std::string text = line + "\n";
    ssize_t ignored = write(2, text.data(), text.size());
    (void)ignored;
}

PrefixFacts currentFacts(Run& run) {
    if (run.serverFolder.empty())
        run.serverFolder = serverFolderOf(run.prefixFd, kServerTmp);
    return readPrefixFacts(run.prefixFd, run.serverFolder);
}

bool stopServerNow(Run& run, const ServerIdentity& server) {
    const int endFd = processEndFd(server.pid);
    if (endFd < 0)
        return true;
    // The descriptor is the server's only if it still holds the lock.
    if (probeServer(run.serverFolder).pid != server.pid) {
        close(endFd);
        return true;
    }
    // INT: the server ends every program of its own first.
    signalProcess(endFd, SIGINT);
    bool ended = endsWithin(endFd, kStopSeconds * 1000);
    if (!ended) {
        signalProcess(endFd, SIGKILL);
        ended = endsWithin(endFd, kStopSeconds * 1000);
        endOrphans(run.prefix, ticksSinceBoot());
    }
    close(endFd);
    if (!ended)
        say("wine-run: the Wine server of " + run.prefix + " (process " + std::to_string(server.pid) +
            ") would not end, even killed, within " + std::to_string(2 * kStopSeconds) + " s");
    return ended;
}

namespace {

// Waits up to `seconds` for the keeper's file `name` (an event in the
// prefix wakes the wait; a second at most passes between looks).
bool waitForKeeperFile(const Run& run, const char* name, int seconds) {
    if (run.keeper.empty() || hasEntry(run.prefixFd, name))
        return true;
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0)
        inotify_add_watch(watch, ("/proc/self/fd/" + std::to_string(run.prefixFd)).c_str(),
                          IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR);
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool there = false;
    for (;;) {
        if (hasEntry(run.prefixFd, name)) {
            there = true;
            break;
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= seconds * 1000LL)
            break;
        const long long left = seconds * 1000LL - spent;
        struct pollfd wait = {watch, POLLIN, 0};
        if (watch >= 0 && poll(&wait, 1, int(left < 1000 ? left : 1000)) > 0) {
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
        } else if (watch < 0) {
            struct timespec pause = {0, 50000000};
            nanosleep(&pause, nullptr);
        }
    }
    if (watch >= 0)
        close(watch);
    return there;
}

} // namespace

bool waitForKeeper(const Run& run) {
    if (waitForKeeperFile(run, kKeeperStarted, kDesktopSeconds))
        return true;
    say("wine-run: the desktop keeper of " + run.prefix + " was not running " + std::to_string(kDesktopSeconds) +
        " s after it started (the Wine server's services did not come up); end the prefix's server (WINEPREFIX=" +
        run.prefix + " wineserver -k) and run again");
    return false;
}

bool waitForDesktop(const Run& run) {
    if (waitForKeeperFile(run, kDesktopReady, kDesktopSeconds))
        return true;
    say("wine-run: Wine's desktop for " + run.prefix + " was not up " + std::to_string(kDesktopSeconds) +
        " s after its keeper started; end the prefix's server (WINEPREFIX=" + run.prefix +
        " wineserver -k) and run again");
    return false;
}

bool carryOut(Run& run, const StartPlan& plan) {
    PrefixFacts facts = currentFacts(run);
    if (plan.stopServer && facts.server.pid != 0) {
        if (plan.onceIdle) {
            // Every running job holds the jobs file shared: the exclusive
            // lock is had once none does.
            if (!lockWithin(run.jobsFd, true, kIdleSeconds)) {
                say(std::string("wine-run: the Wine server of ") + run.prefix + " keeps " + plan.why +
                    " and jobs still run on it; waited " + std::to_string(kIdleSeconds) +
                    " s for them to end; run this program once they are done, or give it a prefix of its own "
                    "(HUE_WINE_PREFIX)");
                return false;
            }
        }
        if (!stopServerNow(run, facts.server))
            return false;
        facts = currentFacts(run);
    }
    if (facts.keeperAlive && !(facts.keeperServer == facts.server && facts.server.pid != 0)) {
        // Before the server that runs now, if any: its own processes stay.
        const unsigned long long now = ticksSinceBoot();
        const unsigned long long before = facts.server.pid != 0 ? startOf(facts.server.pid) : now;
        const int ended = endOrphans(run.prefix, before != 0 ? before : now);
        if (ended > 0)
            say("wine-run: the Wine server of " + run.prefix +
                " had gone away (it was killed or it crashed) and left " + std::to_string(ended) +
                " of its programs waiting on it; they were ended, and " + run.programName + " runs on a new server");
    }
    if (plan.makePrefix && !hasEntry(run.prefixFd, kMadeNote) && !makePrefix(run))
        return false;
    if (plan.startServer && probeServer(run.serverFolder).pid == 0 && !startServer(run))
        return false;
    if (plan.startKeeper && !startKeeper(run))
        return false;
    return true;
}

} // namespace wine_run
