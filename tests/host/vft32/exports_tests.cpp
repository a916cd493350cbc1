// The library exports every operation a filter module imports, by name.
#include <windows.h>
#include <gtest/gtest.h>

namespace {

TEST(Exports, ModuleImportsResolveByTheirExactNames) {
    HMODULE library = GetModuleHandleA("Vft32.dll");
    ASSERT_NE(library, nullptr);
    for (const char* name : {"vft32DupKeySeq", "vft32FreeKeySeq", "vft32FindKey", "IsSameOption", "MakeFilm",
                             "_PreviewDlgProc@16", "vft32CloseTimer", "vft32OpenTimer", "SetSlider", "SetUpDownAttr"})
        EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
}

} // namespace
