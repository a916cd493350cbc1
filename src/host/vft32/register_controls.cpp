// Vft32.dll's entry, and the library's own controls of the settings dialog.
// The controls' classes are registered only when a dialog is on its way:
// under Wine the first RegisterClassA (or LoadCursorA) of a process starts
// the desktop process, which a host that only renders never needs and
// which would hold the host's standard handles for a second after it ends.
#include <windows.h>

#include "core/abi/conventions.h"
#include "core/abi/vft32_host.h"
#include "host/vft32/common_controls.h"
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

HINSTANCE libraryInstance = nullptr;
// Nonzero once every class is there. Registering needs no lock: two threads
// that register at once each find a class either made by itself or already
// there, and the window manager keeps one of each.
volatile LONG classesThere = 0;
// Nonzero once this copy of the library has tried to register: only then
// may it have classes to take back when it is unloaded.
volatile LONG classesTried = 0;

bool registerOne(const ControlClass& control) {
    WNDCLASSA windowClass = {};
    // Global, so that a dialog created with another module's instance finds it.
    windowClass.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = control.procedure;
    windowClass.hInstance = libraryInstance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = control.name;
    // A class that exists already (another copy of the library, another
    // thread) is used as it is.
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

bool registerControlClasses() {
    if (classesThere != 0)
        return true;
    InterlockedExchange(&classesTried, 1);
    bool all = true;
    for (const ControlClass& control : kControlClasses)
        all = registerOne(control) && all;
    if (all)
        InterlockedExchange(&classesThere, 1);
    return all;
}

VFT32_API int32_t HUE_CDECL vft32RegisterDialogClasses() {
    const bool own = registerControlClasses();
    const bool common = loadCommonControls();
    return own && common ? 1 : 0;
}

extern "C" HUE_ENTRY BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!startBlockTable())
            return FALSE;
        libraryInstance = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded while the process goes on: no window may keep our
        // procedures. A class of another copy's stays, since it is not ours.
        if (classesTried != 0)
            for (const ControlClass& control : kControlClasses)
                UnregisterClassA(control.name, instance);
        releaseBlockTable();
    }
    return TRUE;
}
