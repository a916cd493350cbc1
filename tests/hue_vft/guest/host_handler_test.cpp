// A host's own vectored exception handler keeps seeing what the host raises
// after the module has been loaded and has rendered: the module installs no
// handler of its own that could swallow it.
#include <gtest/gtest.h>

#include <windows.h>

#include "module_run.h"

namespace {

// The exception a debugger takes to name a thread; hosts raise it themselves.
constexpr DWORD kThreadNameException = 0x406D1388;

volatile LONG threadNamesSeen = 0;

LONG CALLBACK hostHandler(EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != kThreadNameException)
        return EXCEPTION_CONTINUE_SEARCH;
    InterlockedIncrement(&threadNamesSeen);
    return EXCEPTION_CONTINUE_EXECUTION;
}

void nameThisThread(const char* name) {
    struct ThreadName {
        DWORD type; // 0x1000
        const char* name;
        DWORD threadId; // -1: the calling thread
        DWORD flags;
    } info = {0x1000, name, static_cast<DWORD>(-1), 0};
    RaiseException(kThreadNameException, 0, sizeof info / sizeof(ULONG_PTR), reinterpret_cast<const ULONG_PTR*>(&info));
}

TEST(HostHandler, SeesTheThreadNameExceptionAfterTheModuleRendered) {
    // First in the chain, ahead of the handler this test program's own
    // threads runtime installs; a handler the module installed as the first
    // one later would run ahead of it and could swallow the exception.
    void* handler = AddVectoredExceptionHandler(1, hostHandler);
    ASSERT_NE(handler, nullptr);
    nameThisThread("before the module");
    ASSERT_EQ(threadNamesSeen, 1) << "the host's handler works on its own";

    HMODULE module = LoadLibraryA("hue.vft");
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_TRUE(renderOneRun(module));
    nameThisThread("with the module loaded");
    EXPECT_EQ(threadNamesSeen, 2) << "a handler of the module's took the host's exception";

    FreeLibrary(module);
    nameThisThread("after the module");
    EXPECT_EQ(threadNamesSeen, 3);
    RemoveVectoredExceptionHandler(handler);
}

} // namespace
