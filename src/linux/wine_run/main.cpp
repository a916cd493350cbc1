// wine-run PROGRAM ARGS...: runs a Windows program under Wine, in the
// tree's prefix (HUE_WINE_PREFIX names another; an installed wine-run uses
// the user's cache folder), with the ANSI code page 950 the module's texts
// are written for and the user's own language for every message. It ends
// with the program's status.
//
// Any number of runs may share the prefix at once. The first one makes the
// prefix (a 32-bit one where Wine can), starts its server and the desktop
// keeper; they stay up HUE_WINE_WARM_SECONDS (default 180) after the last
// job, so that a batch of jobs starts fast, and then end by themselves. A
// run on a warm prefix reads a few of its files and starts the program at
// once, without a look at any other process.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "linux/wine_run/owned_folder.h"
#include "linux/wine_run/prefix_files.h"
#include "linux/wine_run/prefix_setup.h"
#include "linux/wine_run/program_run.h"
#include "linux/wine_run/run_settings.h"
#include "linux/wine_run/start_plan.h"

#ifndef HUE_WINE_PREFIX_BUILTIN
#define HUE_WINE_PREFIX_BUILTIN ""
#endif
#ifndef HUE_DESKTOP_KEEPER_BUILTIN
#define HUE_DESKTOP_KEEPER_BUILTIN ""
#endif

using namespace wine_run;

namespace {

// A run waits this long for another that sets the prefix up (the first
// one makes it: minutes on a loaded machine), and for a server restart.
constexpr int kSetupWaitSeconds = 900;
constexpr int kJobsWaitSeconds = 300;
constexpr int kRunsOnLostServer = 3;

std::string besideThisProgram(const char* name) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    std::string path(self, size_t(n));
    return path.substr(0, path.find_last_of('/') + 1) + name;
}

std::string programName(const std::string& program) {
    const size_t cut = program.find_last_of("/\\");
    return cut == std::string::npos ? program : program.substr(cut + 1);
}

const char* envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

// The environment every Wine process of the run gets.
void setWineEnvironment(const std::string& prefix) {
    const WineLocale locale = wineLocaleFrom(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    unsetenv("LC_ALL");
    setenv("LC_CTYPE", locale.ctype.c_str(), 1);
    setenv("LC_MESSAGES", locale.messages.c_str(), 1);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    setenv("WINEDEBUG", envOr("WINEDEBUG", "-all"), 1);
    // No .NET or HTML engine to install. And no winemenubuilder, which the
    // boot of every new server runs: it writes menu entries and file
    // associations for the prefix's programs into the user's home (folders
    // under ~/.config and ~/.local/share, though none of ours belongs in a
    // menu), and its run is about a tenth of a second of a lone job's wait.
    setenv("WINEDLLOVERRIDES", envOr("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"), 1);
    // One place for the server's folder whatever the caller's TMPDIR
    // (Debian's Wine puts it there), so that a prefix never has two servers.
    setenv("TMPDIR", "/tmp", 1);
    // The prefix's kind is the prefix's own; only its making sets it.
    unsetenv("WINEARCH");
}

// Appends to HUE_WINE_RERUN_LOG (the test run's count of reruns) a line for
// a program run again.
void noteRerun(const std::string& what) {
    const char* log = std::getenv("HUE_WINE_RERUN_LOG");
    if (log == nullptr || log[0] == '\0')
        return;
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = what + "\n";
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
}

// Makes the prefix ready for the program and leaves the jobs file locked
// shared. False with the line printed when it could not.
bool prepare(Run& run) {
    if (!lockWithin(run.jobsFd, false, kJobsWaitSeconds)) {
        say("wine-run: another run has been restarting the Wine server of " + run.prefix + " for " +
            std::to_string(kJobsWaitSeconds) + " s; run again once it is done");
        return false;
    }
    StartPlan plan = planStart(currentFacts(run), run.need);
    if (runsAtOnce(plan))
        return true;
    const bool onlyWaits =
        !plan.endOrphans && !plan.stopServer && !plan.makePrefix && !plan.startServer && !plan.startKeeper;
    if (!onlyWaits) {
        // The set-up is one run's at a time; a restart waits for the jobs,
        // so this one's own share is let go while it waits.
        unlock(run.jobsFd);
        const int setup = openInFolder(run.prefixFd, kSetupLock, O_RDWR | O_CREAT);
        if (setup < 0 || !lockWithin(setup, true, kSetupWaitSeconds)) {
            say("wine-run: another run has been setting up the Wine prefix " + run.prefix + " for " +
                std::to_string(kSetupWaitSeconds) +
                " s; if a wineboot there is stuck, end it (WINEPREFIX=" + run.prefix + " wineserver -k) and run again");
            if (setup >= 0)
                close(setup);
            return false;
        }
        // What the run before this one left is what counts.
        plan = planStart(currentFacts(run), run.need);
        const bool done = carryOut(run, plan) && lockWithin(run.jobsFd, false, kJobsWaitSeconds);
        close(setup);
        if (!done)
            return false;
    }
    return (!plan.waitForKeeper || waitForKeeper(run)) && (!plan.waitForDesktop || waitForDesktop(run));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wine-run PROGRAM [ARGS...]\n");
        return 2;
    }
    takeSignals();
    const std::optional<int> warm = warmSecondsFrom(std::getenv("HUE_WINE_WARM_SECONDS"));
    if (!warm) {
        say(std::string("wine-run: HUE_WINE_WARM_SECONDS is \"") + std::getenv("HUE_WINE_WARM_SECONDS") +
            "\": give the seconds Wine stays up after the last job, a whole number from 0 to " +
            std::to_string(kLongestWarmSeconds));
        return 125;
    }
    Run run;
    run.warmSeconds = *warm;
    const char* huePrefix = std::getenv("HUE_WINE_PREFIX");
    run.prefix = prefixPathFrom(huePrefix, HUE_WINE_PREFIX_BUILTIN, std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    if (run.prefix.empty()) {
        say("wine-run: no place for the Wine prefix: set HOME, XDG_CACHE_HOME or HUE_WINE_PREFIX");
        return 125;
    }
    std::string failure;
    const std::string cache = cacheFolderOf(run.prefix, huePrefix, HUE_WINE_PREFIX_BUILTIN);
    if (!cache.empty()) {
        const int cacheFd = openOwnFolder(cache, failure);
        if (cacheFd < 0) {
            say(failure);
            return 125;
        }
        close(cacheFd);
    }
    run.prefixFd = openOwnFolder(run.prefix, failure);
    if (run.prefixFd < 0) {
        say(failure);
        return 125;
    }
    forgetForeignServerFolder(run.prefixFd, "/tmp");
    run.jobsFd = openInFolder(run.prefixFd, kJobsFile, O_RDWR | O_CREAT);
    if (run.jobsFd < 0) {
        say("wine-run: " + run.prefix + "/" + kJobsFile + " cannot be opened (" + std::strerror(errno) + ")");
        return 125;
    }
    run.keeper = HUE_DESKTOP_KEEPER_BUILTIN;
    if (run.keeper.empty())
        run.keeper = besideThisProgram("wine_desktop_keeper.exe");
    if (access(run.keeper.c_str(), R_OK) != 0)
        run.keeper.clear();
    // Debian's "wine" is a script that picks this loader; a program's start
    // need not run it every time.
    run.loader = access("/usr/lib/wine/wine", X_OK) == 0 ? "/usr/lib/wine/wine" : "wine";
    run.need = desktopNeedFrom(std::getenv("DISPLAY"), std::getenv("HUE_WINE_NO_WINDOW"));
    setWineEnvironment(run.prefix);

    const std::vector<std::string> command(argv + 1, argv + argc);
    const std::string name = programName(command[0]);
    run.programName = name;
    // A test case (HUE_WINE_RERUN_ON_CRASH=1) starts from nothing and says
    // all it does in its status, so one whose server crashed under it (its
    // core dump shows it) runs again on a new server, up to twice more; any
    // other program may have read or written part of its streams, and ends.
    const bool rerunAllowed = std::getenv("HUE_WINE_RERUN_ON_CRASH") != nullptr &&
                              std::strcmp(std::getenv("HUE_WINE_RERUN_ON_CRASH"), "1") == 0;
    for (int attempt = 1;; ++attempt) {
        if (!prepare(run))
            return 125;
        const long long startedAt = (long long)time(nullptr);
        const ProgramOutcome outcome = runProgram(run, command, currentFacts(run).server);
        unlock(run.jobsFd);
        if (!outcome.serverLost)
            return outcome.status;
        if (outcome.neverStarted && attempt < kRunsOnLostServer) {
            say("wine-run: the Wine server of " + run.prefix + " stopped before " + name + " started; " + name +
                " runs on a new server");
            continue;
        }
        // A crash is shown by the core dump the server left (where the
        // caller has them written); a server killed from outside leaves none.
        const std::string dump = crashDumpOf(run, startedAt);
        const std::string how = dump.empty() ? "it was killed or it crashed" : "it crashed: its core dump is " + dump;
        if (rerunAllowed && !dump.empty() && attempt < kRunsOnLostServer) {
            say("wine-run: the Wine server stopped under " + name + " (" + how + "); running " + name +
                " again on a new server");
            noteRerun("wine-run: " + name + " ran again: its Wine server crashed under it (" + dump + ")");
            continue;
        }
        say("wine-run: the Wine server stopped under " + name + " (" + how + "); " + name + " was ended");
        return 1;
    }
}
