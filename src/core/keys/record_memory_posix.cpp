// The native build's stand-in for movable global memory: zero-filled heap
// blocks, so that the same key and filter code runs under the sanitizers.
#include <cstdlib>

#include "core/keys/record_memory.h"

void* globalAllocLocked(size_t bytes) {
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void globalFreeLocked(void* address) {
    std::free(address);
}
