#include "module_memory.h"

#include <set>

#include "filter_module.h"
#include "import_redirect.h"

namespace {

typedef HGLOBAL(WINAPI* GlobalAllocProc)(UINT, SIZE_T);
typedef LPVOID(WINAPI* GlobalLockProc)(HGLOBAL);
typedef HGLOBAL(WINAPI* GlobalFreeProc)(HGLOBAL);

struct WatchState {
    GlobalAllocProc alloc = nullptr;
    GlobalLockProc lock = nullptr;
    GlobalFreeProc free = nullptr;
    CRITICAL_SECTION guard;
    std::set<HGLOBAL> live;
    int32_t calls[2] = {};
    int32_t strayFrees = 0;
    MemoryCall failKind = MemoryCall::Alloc;
    int32_t failAt = -1; // call number of failKind that fails; -1 none
    bool failed = false;
    WatchState() { InitializeCriticalSection(&guard); }
};

WatchState& state() {
    static WatchState s;
    return s;
}

class Guard {
public:
    Guard() { EnterCriticalSection(&state().guard); }
    ~Guard() { LeaveCriticalSection(&state().guard); }
};

// Counts the call and says whether it is the one planned to fail.
bool countCall(MemoryCall kind) {
    WatchState& s = state();
    const int32_t number = s.calls[int(kind)]++;
    if (s.failAt >= 0 && s.failKind == kind && number == s.failAt) {
        s.failed = true;
        return true;
    }
    return false;
}

HGLOBAL WINAPI watchedGlobalAlloc(UINT flags, SIZE_T bytes) {
    {
        Guard guard;
        if (countCall(MemoryCall::Alloc)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    HGLOBAL handle = state().alloc(flags, bytes);
    if (handle != nullptr) {
        Guard guard;
        state().live.insert(handle);
    }
    return handle;
}

LPVOID WINAPI watchedGlobalLock(HGLOBAL handle) {
    {
        Guard guard;
        if (countCall(MemoryCall::Lock)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    return state().lock(handle);
}

HGLOBAL WINAPI watchedGlobalFree(HGLOBAL handle) {
    {
        Guard guard;
        if (state().live.erase(handle) == 0)
            ++state().strayFrees;
    }
    return state().free(handle);
}

} // namespace

ModuleMemoryWatch::ModuleMemoryWatch() {
    HMODULE module = hueModule().module;
    WatchState& s = state();
    {
        Guard guard;
        s.live.clear();
        s.calls[0] = s.calls[1] = 0;
        s.strayFrees = 0;
        s.failAt = -1;
        s.failed = false;
    }
    originals_[0] = redirectImport(module, "KERNEL32.dll", "GlobalAlloc", reinterpret_cast<void*>(watchedGlobalAlloc));
    originals_[1] = redirectImport(module, "KERNEL32.dll", "GlobalLock", reinterpret_cast<void*>(watchedGlobalLock));
    originals_[2] = redirectImport(module, "KERNEL32.dll", "GlobalFree", reinterpret_cast<void*>(watchedGlobalFree));
    s.alloc = reinterpret_cast<GlobalAllocProc>(originals_[0]);
    s.lock = reinterpret_cast<GlobalLockProc>(originals_[1]);
    s.free = reinterpret_cast<GlobalFreeProc>(originals_[2]);
}

ModuleMemoryWatch::~ModuleMemoryWatch() {
    HMODULE module = hueModule().module;
    const char* names[3] = {"GlobalAlloc", "GlobalLock", "GlobalFree"};
    for (int i = 0; i < 3; ++i)
        if (originals_[i] != nullptr)
            redirectImport(module, "KERNEL32.dll", names[i], originals_[i]);
}

bool ModuleMemoryWatch::active() const {
    return originals_[0] != nullptr && originals_[1] != nullptr && originals_[2] != nullptr;
}

int32_t ModuleMemoryWatch::liveBlocks() const {
    Guard guard;
    return static_cast<int32_t>(state().live.size());
}

int32_t ModuleMemoryWatch::calls(MemoryCall kind) const {
    Guard guard;
    return state().calls[int(kind)];
}

int32_t ModuleMemoryWatch::strayFrees() const {
    Guard guard;
    return state().strayFrees;
}

void ModuleMemoryWatch::failCall(MemoryCall kind, int32_t index) {
    Guard guard;
    WatchState& s = state();
    s.failKind = kind;
    s.failAt = s.calls[int(kind)] + index;
    s.failed = false;
}

void ModuleMemoryWatch::failNothing() {
    Guard guard;
    state().failAt = -1;
}

bool ModuleMemoryWatch::failed() const {
    Guard guard;
    return state().failed;
}
