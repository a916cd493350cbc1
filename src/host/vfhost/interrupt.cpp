/*
 * Links the console's handler thread to the command by a flag and an event: the handler raises the
 * flag and waits, the command unwinds through throwIfInterrupted, and commandEnded lets the
 * handler return.
 */
#include "host/vfhost/interrupt.h"

#include <windows.h>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/output_file.h"

namespace {

volatile LONG interruptCame = 0;
// Set by commandEnded; made before the handler can run.
HANDLE commandEndedEvent = nullptr;

BOOL WINAPI onInterrupt(DWORD) {
    InterlockedExchange(&interruptCame, 1);
    if (WaitForSingleObject(commandEndedEvent, kInterruptBoundMs) == WAIT_OBJECT_0)
        return TRUE; // main ends the program
    deleteLiveTemporaryFiles();
    ExitProcess(kInterruptedStatus);
}

} // namespace

void stopOnInterrupt() {
    static const bool installed = [] {
        // Manual reset: once set, the event stays set, so a handler that starts late returns at
        // once.
        commandEndedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return commandEndedEvent != nullptr && SetConsoleCtrlHandler(onInterrupt, TRUE) != 0;
    }();
    (void)installed;
}

bool interrupted() {
    return InterlockedCompareExchange(&interruptCame, 0, 0) != 0;
}

void throwIfInterrupted() {
    if (interrupted())
        fail("interrupted");
}

void commandEnded() {
    if (commandEndedEvent != nullptr)
        SetEvent(commandEndedEvent);
}
