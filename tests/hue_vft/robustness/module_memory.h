// The module's global memory as a host process sees it: hue.vft's imports of
// GlobalAlloc, GlobalLock and GlobalFree redirected to wrappers that count
// every block it holds and can make one chosen call fail, then forward to the
// system. One watch at a time; safe for calls from several threads.
#pragma once
#include <windows.h>

#include <cstdint>

enum class MemoryCall { Alloc, Lock };

class ModuleMemoryWatch {
public:
    ModuleMemoryWatch();
    ~ModuleMemoryWatch();
    ModuleMemoryWatch(const ModuleMemoryWatch&) = delete;
    ModuleMemoryWatch& operator=(const ModuleMemoryWatch&) = delete;

    // All three imports were found and redirected.
    bool active() const;

    // Blocks the module allocated since the watch began and has not freed.
    int32_t liveBlocks() const;
    // Calls of GlobalAlloc and GlobalLock since the watch began.
    int32_t calls(MemoryCall kind) const;
    // GlobalFree of a handle the module did not get from GlobalAlloc while
    // watched (a double free, or a block allocated before the watch).
    int32_t strayFrees() const;

    // The call of `kind` numbered `index` from now (0: the next one) fails as
    // the system fails it, with null; every other call goes through.
    void failCall(MemoryCall kind, int32_t index);
    void failNothing();
    // Whether the planned failure has happened.
    bool failed() const;

private:
    void* originals_[3];
};
