// The dialog's window classes come when a host asks for them, not with the
// library: checked in a program of its own, which loads and unloads the
// library itself (every test program imports it).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "dialog_classes_probe.h"

namespace {

TEST(DialogClasses, RegisteredWhenAskedAndTakenBackAtUnload) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "vft32_dialog_classes_probe.exe";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << "error " << GetLastError();
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_LT(status, static_cast<DWORD>(DIALOG_CLASSES_STAGE_COUNT)) << "the probe ended with " << status;
    EXPECT_EQ(status, static_cast<DWORD>(DIALOG_CLASSES_PASSED)) << kDialogClassesStages[status];
}

} // namespace
