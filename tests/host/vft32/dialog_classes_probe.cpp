// A host program that loads Vft32.dll itself, as a host that opens settings
// dialogs does: the library registers no class when it is loaded, registers
// all of the dialog's when asked (from two threads at once), and takes its
// own back when it is unloaded. Its exit status names the first stage that
// went wrong (0: none); see kDialogClassesStages.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>

#include "dialog_classes_probe.h"

namespace {

const char* const kLibraryClasses[] = {"QuenFramer40", "QuenMover40", "KR32IconBtn"};

typedef int32_t(__cdecl* RegisterDialogClasses)();

bool anyLibraryClass() {
    for (const char* name : kLibraryClasses) {
        WNDCLASSA found;
        if (GetClassInfoA(nullptr, name, &found))
            return true;
    }
    return false;
}

// Whether `address` lies in the image of `module`.
bool inModule(const void* address, HMODULE module) {
    MEMORY_BASIC_INFORMATION memory;
    return address != nullptr && VirtualQuery(address, &memory, sizeof memory) == sizeof memory &&
           memory.AllocationBase == module;
}

// Every class is global (a dialog made with a module's instance finds it)
// and has a procedure of the library's.
bool allLibraryClassesOf(HMODULE library) {
    for (const char* name : kLibraryClasses) {
        WNDCLASSA found;
        if (!GetClassInfoA(nullptr, name, &found) || (found.style & CS_GLOBALCLASS) == 0 ||
            !inModule(reinterpret_cast<const void*>(found.lpfnWndProc), library))
            return false;
    }
    return true;
}

struct Caller {
    RegisterDialogClasses registerClasses;
    HANDLE start;
    int32_t result;
};

DWORD WINAPI callAtStart(void* parameter) {
    Caller& caller = *static_cast<Caller*>(parameter);
    WaitForSingleObject(caller.start, INFINITE);
    caller.result = caller.registerClasses();
    return 0;
}

// Two threads released at once both ask for the classes.
bool registeredFromTwoThreads(RegisterDialogClasses registerClasses) {
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Caller callers[2] = {{registerClasses, start, -1}, {registerClasses, start, -1}};
    HANDLE threads[2] = {CreateThread(nullptr, 0, callAtStart, &callers[0], 0, nullptr),
                         CreateThread(nullptr, 0, callAtStart, &callers[1], 0, nullptr)};
    SetEvent(start);
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    CloseHandle(start);
    return callers[0].result == 1 && callers[1].result == 1;
}

int stage(DialogClassesStage failed) {
    std::fprintf(stderr, "dialog classes probe: %s\n", kDialogClassesStages[failed]);
    return failed;
}

} // namespace

int main() {
    HMODULE library = LoadLibraryA("Vft32.dll");
    const auto registerClasses = library == nullptr ? nullptr
                                                    : reinterpret_cast<RegisterDialogClasses>(reinterpret_cast<void*>(
                                                          GetProcAddress(library, "vft32RegisterDialogClasses")));
    if (registerClasses == nullptr)
        return stage(LIBRARY_NOT_LOADED);
    if (anyLibraryClass())
        return stage(CLASSES_AT_LOAD);
    if (!registeredFromTwoThreads(registerClasses) || registerClasses() != 1)
        return stage(REGISTER_REFUSED);
    if (!allLibraryClassesOf(library))
        return stage(CLASSES_NOT_THE_LIBRARY_S);
    WNDCLASSA common;
    if (!GetClassInfoA(nullptr, TRACKBAR_CLASSA, &common) || !GetClassInfoA(nullptr, UPDOWN_CLASSA, &common))
        return stage(COMMON_CLASSES_MISSING);
    FreeLibrary(library);
    if (GetModuleHandleA("Vft32.dll") != nullptr || anyLibraryClass())
        return stage(CLASSES_AFTER_UNLOAD);

    // Loaded and unloaded again without a dialog: it leaves nothing.
    library = LoadLibraryA("Vft32.dll");
    if (library == nullptr)
        return stage(LIBRARY_NOT_LOADED);
    if (anyLibraryClass())
        return stage(CLASSES_AT_LOAD);
    FreeLibrary(library);
    if (GetModuleHandleA("Vft32.dll") != nullptr)
        return stage(UNUSED_LIBRARY_NOT_UNLOADED);
    return DIALOG_CLASSES_PASSED;
}
