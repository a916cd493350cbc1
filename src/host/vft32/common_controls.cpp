#include "host/vft32/common_controls.h"

namespace {

typedef BOOL(WINAPI* InitProc)(const INITCOMMONCONTROLSEX*);
typedef BOOL(WINAPI* SetSubclassProc)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
typedef BOOL(WINAPI* RemoveSubclassProc)(HWND, SUBCLASSPROC, UINT_PTR);
typedef LRESULT(WINAPI* DefSubclassProcType)(HWND, UINT, WPARAM, LPARAM);

struct CommonControls {
    SetSubclassProc setSubclass;
    RemoveSubclassProc removeSubclass;
    DefSubclassProcType defSubclass;
};

// Set once comctl32 is loaded and initialised; the settings dialog runs on
// the host's threads, so the first of two dialogs opened at once wins and the
// other gives its extra reference back.
CommonControls* volatile loaded = nullptr;
CommonControls controls;
HMODULE commonControlsModule = nullptr;

// The subclassing functions are exported by name and, in older versions of
// the DLL, by ordinal only.
FARPROC functionOf(HMODULE module, const char* name, WORD ordinal) {
    FARPROC function = GetProcAddress(module, name);
    return function != nullptr ? function : GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
}

template <typename T>
T as(FARPROC function) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(function));
}

bool loadOnce() {
    HMODULE module = LoadLibraryA("comctl32.dll");
    if (module == nullptr)
        return false;
    const InitProc init = as<InitProc>(GetProcAddress(module, "InitCommonControlsEx"));
    const CommonControls found = {
        as<SetSubclassProc>(functionOf(module, "SetWindowSubclass", 410)),
        as<RemoveSubclassProc>(functionOf(module, "RemoveWindowSubclass", 412)),
        as<DefSubclassProcType>(functionOf(module, "DefSubclassProc", 413)),
    };
    const INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    if (init == nullptr || found.setSubclass == nullptr || found.removeSubclass == nullptr ||
        found.defSubclass == nullptr || !init(&classes)) {
        FreeLibrary(module);
        return false;
    }
    if (InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&commonControlsModule), module, nullptr) !=
        nullptr) {
        FreeLibrary(module); // another thread was first, and publishes the same functions
        while (loaded == nullptr)
            Sleep(0);
        return true;
    }
    controls = found;
    InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&loaded), &controls);
    return true;
}

} // namespace

bool loadCommonControls() {
    // Kept until the process ends: the host may still hold windows of its
    // classes when this library goes, and DllMain must not free libraries.
    return loaded != nullptr || loadOnce();
}

BOOL setWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
    const CommonControls* functions = loaded;
    return functions != nullptr ? functions->setSubclass(window, procedure, id, data) : FALSE;
}

BOOL removeWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
    const CommonControls* functions = loaded;
    return functions != nullptr ? functions->removeSubclass(window, procedure, id) : FALSE;
}

LRESULT defSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const CommonControls* functions = loaded;
    return functions != nullptr ? functions->defSubclass(window, message, wParam, lParam)
                                : DefWindowProcA(window, message, wParam, lParam);
}
