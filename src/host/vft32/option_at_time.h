// The option in force at a time, as a rendered frame gets it.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

// Writes into *target the option of `seq` at `time` through keyProc: between
// the key pair that brackets the time it is interpolated (a whole copy at a
// key's own time); before the first key and after the last the nearest end
// key's option is copied whole. False when the sequence has no keys, a key
// needed has no option record, or keyProc declines.
bool optionAtTime(const KeySeq& seq, KeyProc keyProc, uint32_t time, HueOption** target);
