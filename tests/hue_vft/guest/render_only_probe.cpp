// A host program that does not link the common controls itself and does not
// register the dialog's classes: it loads hue.vft, renders, and only then
// opens the settings dialog, whose items the host library must still make of
// its own classes. Its exit status names the first stage that went wrong (0:
// none); see kRenderOnlyStages.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>

#include "core/abi/action_request.h"
#include "core/abi/dialog_items.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_run.h"
#include "render_only_probe.h"

namespace {

bool commonControlsLoaded() {
    return GetModuleHandleA("comctl32.dll") != nullptr;
}

// The host library's classes, by the items of the dialog made of them.
struct LibraryItem {
    int id;
    const char* windowClass;
};
const LibraryItem kLibraryItems[] = {
    {IDC_KEY_STRIP, "QuenFramer40"},
    {IDC_POSITION_MOVER, "QuenMover40"},
    {IDC_PLAY_SOURCE, "KR32IconBtn"},
};

bool anyLibraryClassRegistered() {
    for (const LibraryItem& item : kLibraryItems) {
        WNDCLASSA found;
        if (GetClassInfoA(nullptr, item.windowClass, &found))
            return true;
    }
    return false;
}

bool hasClass(HWND window, const char* expected) {
    char name[64] = {};
    return window != nullptr && GetClassNameA(window, name, sizeof name) > 0 && lstrcmpiA(name, expected) == 0;
}

// Every item of the library's classes is there, made by the library, and so
// are the common controls' trackbar and up-down.
bool itemsOfTheirClasses(HWND dialog) {
    const HMODULE library = GetModuleHandleA("Vft32.dll");
    for (const LibraryItem& item : kLibraryItems) {
        HWND window = GetDlgItem(dialog, item.id);
        if (!hasClass(window, item.windowClass) ||
            reinterpret_cast<HMODULE>(GetClassLongPtrA(window, GCLP_HMODULE)) != library)
            return false;
    }
    return hasClass(GetDlgItem(dialog, IDC_HUE_SLIDER), TRACKBAR_CLASSA) &&
           hasClass(GetDlgItem(dialog, IDC_HUE_UPDOWN), UPDOWN_CLASSA);
}

HWND shownDialog = nullptr;
bool itemsRight = false;

BOOL CALLBACK findDialog(HWND window, LPARAM) {
    if (GetDlgItem(window, IDC_HUE_SLIDER) == nullptr)
        return TRUE;
    shownDialog = window;
    return FALSE;
}

// Runs inside the dialog's modal loop: the dialog, with its trackbar made,
// is cancelled.
void CALLBACK cancelShownDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), findDialog, 0);
    if (shownDialog == nullptr)
        return;
    KillTimer(nullptr, timer);
    itemsRight = itemsOfTheirClasses(shownDialog);
    PostMessageA(shownDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

int stage(RenderOnlyStage failed) {
    std::fprintf(stderr, "render-only probe: %s\n", kRenderOnlyStages[failed]);
    return failed;
}

} // namespace

int main() {
    if (commonControlsLoaded())
        return stage(COMMON_CONTROLS_AT_START);
    HMODULE module = LoadLibraryA("hue.vft");
    if (module == nullptr || !renderOneRun(module))
        return stage(RENDER_FAILED);
    if (commonControlsLoaded())
        return stage(COMMON_CONTROLS_AFTER_RENDER);
    if (anyLibraryClassRegistered())
        return stage(CONTROL_CLASSES_AFTER_RENDER);

    KeySeq* seq = newKeySeq({{0, 45, -30}, {9, 10, 10}});
    if (seq == nullptr)
        return stage(DIALOG_FAILED);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, cancelShownDialog);
    ActionRequest request = editRequest(seq);
    const auto vfAction = reinterpret_cast<int32_t(__cdecl*)(int32_t, ActionRequest*)>(
        reinterpret_cast<void*>(GetProcAddress(module, "vfAction")));
    const int32_t result = vfAction(0, &request);
    KillTimer(nullptr, timer);
    deleteKeySeq(seq);
    if (shownDialog == nullptr || result != 0)
        return stage(DIALOG_FAILED);
    if (!itemsRight)
        return stage(DIALOG_ITEMS_WRONG);
    if (!commonControlsLoaded())
        return stage(COMMON_CONTROLS_NOT_LOADED);
    FreeLibrary(module);
    return RENDER_ONLY_PASSED;
}
