// The library's own memory: Windows global memory, zero-filled. Key arrays and
// sequence headers are fixed blocks; option records the library makes itself
// and film frames are movable blocks locked for their whole life, like a
// filter's own (globalAllocLocked, globalFreeLocked).
#pragma once
#include <cstddef>

#include "core/abi/global_memory.h"
#include "core/abi/option.h"

// Null when `count` keys cannot be had (count must be at least 1).
Key* newKeyArray(int32_t count);
// Releases a key array the library made; false, releasing nothing, otherwise.
bool releaseKeyArray(Key* keys);

KeySeq* newSeqHeader();
bool releaseSeqHeader(KeySeq* seq);
