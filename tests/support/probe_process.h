// A probe program of the test tree, run as a process of its own: for what
// must be seen from a fresh process (what a library registers or loads when
// it comes, and what is left when it goes).
#pragma once
#include <windows.h>

#include <string>

struct ProbeRun {
    bool started = false;
    bool ended = false; // within the two minutes it is given
    DWORD status = 0;   // its exit code, once ended
    DWORD error = 0;    // why it did not start
};

// Runs `program` (a file name beside the test program) and waits for it.
ProbeRun runProbe(const std::string& program);
