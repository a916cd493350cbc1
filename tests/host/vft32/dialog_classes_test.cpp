// The dialog's window classes come when a host asks for them, not with the
// library: checked in a program of its own, which loads and unloads the
// library itself (every test program imports it).
#include <gtest/gtest.h>

#include <windows.h>

#include "dialog_classes_probe.h"
#include "probe_process.h"

namespace {

TEST(DialogClasses, RegisteredWhenAskedAndTakenBackAtUnload) {
    const ProbeRun run = runProbe("vft32_dialog_classes_probe.exe");
    ASSERT_TRUE(run.started) << "error " << run.error;
    ASSERT_TRUE(run.ended);
    ASSERT_LT(run.status, static_cast<DWORD>(DIALOG_CLASSES_STAGE_COUNT)) << "the probe ended with " << run.status;
    EXPECT_EQ(run.status, static_cast<DWORD>(DIALOG_CLASSES_PASSED)) << kDialogClassesStages[run.status];
}

} // namespace
