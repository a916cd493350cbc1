// Starting and waiting for the processes wine-run runs: each in a session of
// its own where asked, with the descriptors it is given on 0, 1 and 2 and
// no other (Wine hands every descriptor a process has on to the programs
// it starts, the prefix's services and desktop among them), and every wait
// bounded.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace wine_run {

// Starts argv[0] (searched on PATH when it has no slash) with the current
// environment. Returns the process id, or -1 (errno set).
pid_t startProcess(const std::vector<std::string>& argv, int in, int out, int err, bool ownSession);

// Starts the run's program as startProcess does, in a session of its own,
// and has the kernel kill it (SIGKILL) when this process ends. A caller that
// gives up on wine-run kills it (huevideo does, at its bounds); the program
// then ends with it, instead of living on with nothing to wait for its end.
pid_t startProgramEndingWithThisProcess(const std::vector<std::string>& argv, int in, int out, int err);

// A descriptor that becomes readable when process `pid` ends (Linux pidfd),
// or -1.
int processEndFd(pid_t pid);

// Waits up to `milliseconds` for the end of the process behind `endFd`.
bool endsWithin(int endFd, int milliseconds);

// Waits up to `seconds` for child `pid` to end, and reaps it. Returns its
// exit status as a shell gives it (128 + signal), or -1 when it has not
// ended in time (it is then still running, not reaped).
int waitChildWithin(pid_t pid, int seconds);

// Sends `signal` to the process behind `endFd` (no other process can have
// taken its id meanwhile).
bool signalProcess(int endFd, int signal);

// The status as a shell gives it.
int shellStatus(int waitStatus);

// Runs a command to its end within `seconds`, with /dev/null on 0, 1 and 2
// and in a session of its own. Its shell status, or -1 when it was still
// running at the bound (it is then killed).
int runQuietlyWithin(const std::vector<std::string>& argv, int seconds);

} // namespace wine_run
