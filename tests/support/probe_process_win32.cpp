/*
 * Starts the probe as a child process, waits up to 120000 ms for it, and reports a failed start, a
 * timeout and the exit code separately.
 */
#include "probe_process.h"

ProbeRun runProbe(const std::string& program) {
    ProbeRun run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = program;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        run.error = GetLastError();
        return run;
    }
    run.started = true;
    run.ended = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0;
    // After a timeout the status stays 0, so it means something only when `ended` is true.
    if (run.ended)
        GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}
