// Ctrl-C (or Ctrl-Break, or the console closed) while a command writes its
// output. The console's handler runs on a thread the system starts for it;
// ending the process from there would tear it down under the threads still
// at work (the filter's, the writer's, the module's own), so the handler
// only raises a flag. The command stops at its next frame, its temporary
// files go, and the program ends with kInterruptedStatus on its own thread.
// Should it not end within kInterruptBoundMs (stuck in a read that never
// returns), the handler deletes the temporaries and ends it after all.
#pragma once
#include <cstdint>

constexpr int kInterruptedStatus = 130; // as a shell reports a job ended by SIGINT
constexpr uint32_t kInterruptBoundMs = 1000;

// Installs the handler, once a process (the first output file does).
void stopOnInterrupt();
// Whether an interrupt came.
bool interrupted();
// Fails (a HostFailure, never printed) when an interrupt came: the step
// that calls it stops there and unwinds.
void throwIfInterrupted();
// The command has returned, its files dropped or committed: a handler
// waiting for that returns, and the program ends with the status main gives.
void commandEnded();
