/*
 * Turns an unhandled exception into one error line and exit code 1. endFaultsWithOneLine stores
 * the command name and registers reportFault, and noteMappedInput adds the path of the input being
 * read. When a fault arrives, reportFault picks its wording from those two buffers and the
 * exception record, then ends the process.
 */
#include "host/vfhost/fault_line.h"

#include <windows.h>

#include <cstdio>

#include "host/vfhost/console_text.h"
#include "host/vfhost/output_file.h"

namespace {

// Fixed buffers: the filter runs on a thread that faulted, and takes no
// memory or locks it can do without.
char commandName[64];
// Zero-filled until noteMappedInput is called; while it is empty, reportFault uses the general
// wording.
char mappedInput[1024];
// Workers that read one cut file fault together: the first reports and ends
// the process, the others wait for that end.
volatile LONG faultReported = 0;

const char* faultName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "an access violation";
    case EXCEPTION_IN_PAGE_ERROR:
        return "a page of a file that could not be read in";
    case EXCEPTION_STACK_OVERFLOW:
        return "a stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "an illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "a division by zero";
    default:
        return "an exception";
    }
}

// VirtualQuery returns the number of bytes it filled in, 0 on failure. MEM_MAPPED excludes heap
// and stack pages and also loaded modules, which are MEM_IMAGE.
bool inMappedFile(const void* address) {
    MEMORY_BASIC_INFORMATION region = {};
    return VirtualQuery(address, &region, sizeof region) == sizeof region && region.Type == MEM_MAPPED;
}

LONG WINAPI reportFault(EXCEPTION_POINTERS* pointers) {
    // The exchange returns the old value: 0 for the first thread, 1 for later ones.
    if (InterlockedExchange(&faultReported, 1) != 0) {
        Sleep(INFINITE);
        return EXCEPTION_EXECUTE_HANDLER;
    }
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    // For these two codes the second parameter is the address that was touched; ExceptionAddress
    // is the instruction that touched it.
    const bool memory =
        (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
        record.NumberParameters >= 2;
    const void* address = memory ? reinterpret_cast<const void*>(record.ExceptionInformation[1]) : nullptr;
    char line[1400];
    if (memory && mappedInput[0] != '\0' && inMappedFile(address))
        std::snprintf(line, sizeof line,
                      "%s: %s: the file changed while it was read (did it shrink?); nothing was written", commandName,
                      mappedInput);
    else
        std::snprintf(line, sizeof line, "%s: stopped by %s (code 0x%08lX) at %p; nothing was written", commandName,
                      faultName(record.ExceptionCode), static_cast<unsigned long>(record.ExceptionCode),
                      record.ExceptionAddress);
    // TerminateProcess runs no destructors, so temporary files still open have to be deleted here.
    deleteLiveTemporaryFiles();
    printError(line);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void endFaultsWithOneLine(const std::string& command) {
    std::snprintf(commandName, sizeof commandName, "%s", command.c_str());
    // The name is stored before the filter is registered, so a fault cannot be reported without
    // it. SEM_NOGPFAULTERRORBOX keeps the system's crash dialog from appearing.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(reportFault);
}

// A later call replaces the path; one over 1023 bytes is cut.
void noteMappedInput(const std::string& path) {
    std::snprintf(mappedInput, sizeof mappedInput, "%s", path.c_str());
}
