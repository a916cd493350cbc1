// The library's record of every block it has made and not yet released: key
// arrays, sequence headers and option records, with the key procedure that
// made each option record (null for the library's own). Releasing goes by
// this record, so nothing the library did not make is ever released.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

enum class BlockKind { OptionRecord, KeyArray, Sequence };

// Records the block; false when the record has no room for it (the caller
// then releases the block itself).
bool ownBlock(BlockKind kind, const void* address, KeyProc maker);

// Forgets the block and says whether it was the library's, of that kind; the
// key procedure that made it goes to *maker.
bool disownBlock(BlockKind kind, const void* address, KeyProc* maker);

bool ownsBlock(BlockKind kind, const void* address);

// Makes the record's lock, when the library is loaded; false when the system
// could not.
bool startBlockTable();

// Drops the record and its lock, when the library is unloaded.
void releaseBlockTable();
