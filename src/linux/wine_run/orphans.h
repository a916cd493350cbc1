// The Wine processes a server leaves when it goes away without ending them
// (it crashed, or was killed): its services, its desktop, the keeper, a
// program. They wait on it for ever. Found, on this rare path only, among
// the processes of this machine: Wine loaders of this prefix (by their
// environment), in this root (roots side by side share one process table
// and may have prefixes of the same path), of this user, started before
// `before` (the programs of other runs among them: their server is gone
// too, and their runs say so).
#pragma once
#include <string>

namespace wine_run {

struct ProcessFacts {
    bool wineLoader = false; // its executable is Wine's loader or preloader
    bool ofPrefix = false;   // WINEPREFIX is the prefix, exactly
    bool sameRoot = false;
    bool ours = false;                // the user's
    unsigned long long startedAt = 0; // clock ticks since the boot
};
bool isOrphan(const ProcessFacts& process, unsigned long long before);

// Clock ticks since the boot, now, as /proc/PID/stat counts a start.
unsigned long long ticksSinceBoot();

// The start of process `pid` in clock ticks since the boot (0: not known).
unsigned long long startOf(int pid);

// Ends (SIGKILL) every orphan of `prefix` started before `before`; returns
// how many.
int endOrphans(const std::string& prefix, unsigned long long before);

} // namespace wine_run
