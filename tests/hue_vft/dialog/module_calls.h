// What the module calls in the host library and in user32 while its dialog
// runs, recorded by redirecting the module's imports. Each recorder passes the
// call on, so the dialog works as it would without them; only WinHelpA is
// answered by the recorder itself (no help viewer is started).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct ModuleCall {
    std::string name;
    std::vector<uintptr_t> args;
    std::string text; // WinHelpA: the help file's text
};

struct ModuleCallLog {
    std::vector<ModuleCall> calls;
    void clear() { calls.clear(); }
    std::vector<ModuleCall> named(const std::string& name) const;
    size_t count(const std::string& name) const { return named(name).size(); }
    // The names of the calls in order, those in `names` only.
    std::vector<std::string> sequence(const std::vector<std::string>& names) const;
};

ModuleCallLog& moduleCalls();

// The module's timer procedure, as its last SetTimer call named it.
TIMERPROC lastEditTimerProc();

// While true, the module's SetTimer calls fail (return 0) without starting a timer.
extern bool failModuleSetTimer;

// Redirects the module's imports to the recorders for as long as it lives.
class ModuleCallRecorder {
public:
    ModuleCallRecorder();
    ~ModuleCallRecorder();
    ModuleCallRecorder(const ModuleCallRecorder&) = delete;
    ModuleCallRecorder& operator=(const ModuleCallRecorder&) = delete;
    bool complete() const { return complete_; } // every import was found

private:
    bool complete_ = false;
};
