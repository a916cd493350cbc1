// Adding a key to a sequence, as the settings dialog's Add button does.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

// Inserts a key at `time` into `seq`, keeping the keys ascending, with a new
// option record made through keyProc (KEY_ALLOC) and filled with the options
// in force at that time (KEY_INTERPOLATE between the keys around it, KEY_COPY
// of the nearest end key outside them). The key array is replaced by a larger
// one and the old array released, so every Key address into it is stale
// afterwards. endTime grows when the key lies beyond it.
// Returns the new key's index; -1, changing nothing, when a key already has
// that time, the sequence has no keys, or an allocation or the filling fails.
int32_t insertKeyAt(KeySeq& seq, KeyProc keyProc, uint32_t time);
