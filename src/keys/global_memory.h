// Movable, zero-filled global memory, locked for its whole life: the locked
// address is what is stored and handed on.
#pragma once
#include <cstddef>

// Null when the block cannot be allocated or locked.
void* globalAllocLocked(size_t bytes);

// Unlocks and frees a block from its locked address; null does nothing.
void globalFreeLocked(void* address);
