// Vft32.dll's entry: the library's own controls of the settings dialog are
// there as soon as it is loaded, which is before any filter module that
// imports it can create its dialog. The common controls come with the first
// dialog (common_controls.h).
#include <windows.h>

#include "core/abi/conventions.h"
#include "host/vft32/controls.h"
#include "host/vft32/owned_blocks.h"

LRESULT CALLBACK keyStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK positionMoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK iconButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

struct ControlClass {
    const char* name;
    WNDPROC procedure;
};

const ControlClass kControlClasses[] = {
    {KEY_STRIP_CLASS, keyStripProc},
    {POSITION_MOVER_CLASS, positionMoverProc},
    {ICON_BUTTON_CLASS, iconButtonProc},
};

} // namespace

bool registerControlClasses(HINSTANCE library) {
    bool all = true;
    for (const ControlClass& control : kControlClasses) {
        WNDCLASSA windowClass = {};
        // Global, so that a dialog created with another module's instance finds it.
        windowClass.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = control.procedure;
        windowClass.hInstance = library;
        windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        windowClass.lpszClassName = control.name;
        if (RegisterClassA(&windowClass) == 0)
            all = false;
    }
    return all;
}

void unregisterControlClasses(HINSTANCE library) {
    for (const ControlClass& control : kControlClasses)
        UnregisterClassA(control.name, library);
}

extern "C" HUE_ENTRY BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!startBlockTable())
            return FALSE;
        DisableThreadLibraryCalls(instance);
        // A class that exists already (another copy of the library) is used as it is.
        registerControlClasses(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded while the process goes on: no window may keep our procedures.
        unregisterControlClasses(instance);
        releaseBlockTable();
    }
    return TRUE;
}
