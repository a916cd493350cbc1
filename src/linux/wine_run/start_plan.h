// What a run must do before its program starts, decided from what it found
// in the prefix: nothing (a warm prefix), or some of: end the Wine processes
// a server that went away left behind, stop a server that cannot serve this
// program, make the prefix, start a server, start the desktop keeper, wait
// for the desktop. One plain function of plain facts, so that each case (a
// half-made prefix, a server that crashed, a process id used again, a
// desktop on the wrong display) is checked on its own.
#pragma once
#include <string>
#include <sys/types.h>

#include "linux/wine_run/run_settings.h"

namespace wine_run {

// One server process of the prefix, as the prefix's files tell it: the
// process holding the server's lock, and the socket it made when it started
// (a later server makes a new one, whatever its process id).
struct ServerIdentity {
    pid_t pid = 0; // 0: no server runs
    unsigned long long socketInode = 0;
    long long socketChangedNs = 0;
};
bool operator==(const ServerIdentity& a, const ServerIdentity& b);
inline bool operator!=(const ServerIdentity& a, const ServerIdentity& b) {
    return !(a == b);
}

struct PrefixFacts {
    bool made = false;     // the prefix was made whole (its ".ready" note)
    ServerIdentity server; // the server that runs now
    // The desktop keeper, from its note: alive while the note is locked
    // (the keeper holds it), started for `keeperServer` with a desktop on
    // `keeperDisplay`; `keeperRuns` once it said it runs, `desktopUp` once
    // it said its desktop is up.
    bool keeperAlive = false;
    ServerIdentity keeperServer;
    std::string keeperDisplay;
    bool keeperRuns = false; // it said it runs (so the services are up)
    bool desktopUp = false;
};

struct StartPlan {
    bool endOrphans = false;  // Wine processes of a server that went away are still there
    bool stopServer = false;  // the server that runs cannot serve this program ...
    bool onceIdle = false;    // ... and is stopped only once no job of ours runs on it
    bool makePrefix = false;  // wineboot, first
    bool startServer = false; // a server with the warm time
    bool startKeeper = false; // the keeper, which holds the desktop up
    // A new server's first program boots its services, which keep that
    // program's standard error: the keeper is that program, and the job's
    // starts once the keeper runs.
    bool waitForKeeper = false;
    bool waitForDesktop = false;
    const char* why = ""; // what was found, for the line a failure prints
};

// Whether the plan is to start the program at once.
bool runsAtOnce(const StartPlan& plan);

StartPlan planStart(const PrefixFacts& facts, const DesktopNeed& need);

} // namespace wine_run
