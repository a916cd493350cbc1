// The steps of a start plan, done under the prefix's set-up lock: the
// prefix made, its server started or stopped, the desktop keeper started
// and its desktop waited for. Each wait is bounded; one that runs out says
// in one line what it waited for, how long, and what to do.
#pragma once
#include <string>

#include "linux/wine_run/run_settings.h"
#include "linux/wine_run/start_plan.h"

namespace wine_run {

struct Run {
    std::string prefix;       // the prefix's path
    int prefixFd = -1;        // the prefix folder, opened once its owner was checked
    std::string serverFolder; // where its server works (empty until the prefix has one)
    std::string loader;       // Wine's loader
    std::string keeper;       // the desktop keeper's .exe (empty: none)
    int warmSeconds = kDefaultWarmSeconds;
    DesktopNeed need;
    int jobsFd = -1;         // the jobs file, shared-locked while the program runs
    std::string programName; // for messages
};

// Does what the plan asks; false with the line printed when a step failed.
bool carryOut(Run& run, const StartPlan& plan);

// Waits (bounded) for the keeper to run, or for its desktop; false with the
// line printed.
bool waitForKeeper(const Run& run);
bool waitForDesktop(const Run& run);

// Re-reads the prefix's facts (the server folder too, once there is one).
PrefixFacts currentFacts(Run& run);

// Stops the prefix's server now (its programs end with it), and ends what it
// leaves behind. Bounded; false with the line printed when it would not end.
bool stopServerNow(Run& run, const ServerIdentity& server);

// The core dump a crashed server left in its folder (written at or after
// `notBeforeSeconds`, in seconds since the epoch), or empty.
std::string crashDumpOf(const Run& run, long long notBeforeSeconds);

// The line wine-run prints, with its name.
void say(const std::string& line);

} // namespace wine_run
