// comctl32 comes with the first settings dialog, not with the host library:
// checked in a program of its own, since every test program links it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "pe_imports.h"
#include "render_only_probe.h"

namespace {

TEST(LateCommonControls, HostLibraryDoesNotImportThem) {
    const PeImports imports = readPeImports("Vft32.dll");
    ASSERT_TRUE(imports.read) << imports.problem;
    ASSERT_FALSE(imports.dlls.empty());
    for (const ImportedDll& dll : imports.dlls)
        EXPECT_NE(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, dll.name.c_str(), -1, "comctl32.dll", -1),
                  CSTR_EQUAL)
            << "Vft32.dll imports " << dll.name;
}

// The host program starts with only what every command needs: the common
// controls come with a dialog, the AVI library with the film command.
TEST(LateCommonControls, HostProgramImportsNeitherThemNorTheAviLibrary) {
    const PeImports imports = readPeImports("vfhost.exe");
    ASSERT_TRUE(imports.read) << imports.problem;
    ASSERT_FALSE(imports.dlls.empty());
    for (const ImportedDll& dll : imports.dlls)
        for (const char* late : {"comctl32.dll", "avifil32.dll", "msvfw32.dll"})
            EXPECT_NE(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, dll.name.c_str(), -1, late, -1), CSTR_EQUAL)
                << "vfhost.exe imports " << dll.name;
}

TEST(LateCommonControls, RenderingLeavesThemUnloadedAndTheDialogLoadsThem) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "guest_render_only_probe.exe";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << "error " << GetLastError();
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_LT(status, static_cast<DWORD>(RENDER_ONLY_STAGE_COUNT)) << "the probe ended with " << status;
    EXPECT_EQ(status, static_cast<DWORD>(RENDER_ONLY_PASSED)) << kRenderOnlyStages[status];
}

} // namespace
