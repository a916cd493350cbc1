// Option records as the library makes, fills and releases them: through a key
// procedure when there is one, otherwise itself.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

// The largest option record the library makes itself.
constexpr int32_t kMaxOwnOptionSize = 65536;

// A zero-filled record: KEY_ALLOC through keyProc, or optionSize bytes of the
// library's own when keyProc is null. Null when it cannot be had.
HueOption* newOptionRecord(KeyProc keyProc, int32_t optionSize);

// Releases a record the library made: its own itself, any other through
// seqProc (KEY_FREE), or through the procedure that made it when seqProc is
// null. A record the library did not make is left alone.
void releaseOptionRecord(HueOption* record, KeyProc seqProc);

// The whole of `from`'s option into *target: KEY_COPY through keyProc, or
// optionSize bytes when keyProc is null.
bool copyOptionRecord(KeyProc keyProc, int32_t optionSize, HueOption** target, const Key* from);
