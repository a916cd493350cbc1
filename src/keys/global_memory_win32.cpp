#include <windows.h>

#include "keys/global_memory.h"

void* globalAllocLocked(size_t bytes) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (handle == nullptr)
        return nullptr;
    void* address = GlobalLock(handle);
    if (address == nullptr)
        GlobalFree(handle);
    return address;
}

void globalFreeLocked(void* address) {
    if (address == nullptr)
        return;
    GlobalUnlock(GlobalHandle(address));
    GlobalFree(GlobalHandle(address));
}
