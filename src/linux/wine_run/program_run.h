// The program under Wine, watched: it runs in a session of its own with the
// caller's standard descriptors and no other; INT, TERM and HUP sent to
// wine-run reach it as Ctrl-C (Wine hands that to its console handler, and
// the program removes its temporaries), and one that has not ended 5 s
// later is killed. Its server is watched too: a server that goes away
// while the program runs (killed, or crashed) would leave it waiting for
// ever, so it is ended at once.
#pragma once
#include <string>
#include <vector>

#include "linux/wine_run/prefix_setup.h"

namespace wine_run {

struct ProgramOutcome {
    int status = 0;
    bool serverLost = false;   // the server went away while it ran
    bool neverStarted = false; // ... before it started: it did not run at all
};

// Installs the handlers; before a program runs, INT, TERM and HUP end
// wine-run at once with the signal's status.
void takeSignals();

ProgramOutcome runProgram(const Run& run, const std::vector<std::string>& command, const ServerIdentity& server);

} // namespace wine_run
