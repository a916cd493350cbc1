// The key procedure's option records and the filter's row tables: movable,
// zero-filled global memory, locked for its whole life (abi/global_memory.h).
// The native build has a heap stand-in, so that the same key and filter code
// runs under the sanitizers.
#pragma once
#include <cstddef>

#if defined(_WIN32)
#include "core/abi/global_memory.h"
#else
// Null when the block cannot be allocated.
void* globalAllocLocked(size_t bytes);

// Frees a block from its address; null does nothing.
void globalFreeLocked(void* address);
#endif
