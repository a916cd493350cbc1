// comctl32 comes with the first settings dialog, not with the host library:
// checked in a program of its own, since every test program links it.
#include <gtest/gtest.h>

#include <windows.h>

#include "pe_imports.h"
#include "probe_process.h"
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
    const ProbeRun run = runProbe("guest_render_only_probe.exe");
    ASSERT_TRUE(run.started) << "error " << run.error;
    ASSERT_TRUE(run.ended);
    ASSERT_LT(run.status, static_cast<DWORD>(RENDER_ONLY_STAGE_COUNT)) << "the probe ended with " << run.status;
    EXPECT_EQ(run.status, static_cast<DWORD>(RENDER_ONLY_PASSED)) << kRenderOnlyStages[run.status];
}

} // namespace
