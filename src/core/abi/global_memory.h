// Movable, zero-filled Windows global memory, locked for its whole life: the
// locked address is what is stored and handed on, and the block is released
// from it. The module (option records, row tables) and the host library
// (option records, film frames) both make such blocks and release each
// other's; header-only, since neither side links the other's code.
#pragma once
#include <windows.h>

#include <cstddef>

// Null when the block cannot be allocated or locked.
inline void* globalAllocLocked(size_t bytes) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (handle == nullptr)
        return nullptr;
    void* address = GlobalLock(handle);
    if (address == nullptr)
        GlobalFree(handle);
    return address;
}

// Unlocks and frees a block from its locked address; null does nothing.
inline void globalFreeLocked(void* address) {
    if (address == nullptr)
        return;
    HGLOBAL handle = GlobalHandle(address);
    GlobalUnlock(handle);
    GlobalFree(handle);
}
