/*
 * Allocates key arrays and sequence headers as zeroed global memory and enters each in the
 * owned-block table. A release consults that table first, so a pointer that is not recorded there
 * under the same kind is refused and left untouched.
 */
#include "host/vft32/library_memory.h"

#include <windows.h>

#include <cstdint>

#include "host/vft32/owned_blocks.h"

namespace {

// Keeps count * sizeof(Key) well inside a 32-bit size.
constexpr int32_t kMaxKeys = 1 << 24;

void* newFixedBlock(size_t bytes, BlockKind kind) {
    void* block = GlobalAlloc(GPTR, bytes);
    if (block != nullptr && !ownBlock(kind, block, nullptr)) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// The table entry goes before the memory: once freed, the address may be handed out again, and a
// late removal could drop the new block's entry.
bool releaseFixedBlock(void* block, BlockKind kind) {
    if (block == nullptr || !disownBlock(kind, block, nullptr))
        return false;
    GlobalFree(block);
    return true;
}

} // namespace

Key* newKeyArray(int32_t count) {
    if (count < 1 || count > kMaxKeys)
        return nullptr;
    return static_cast<Key*>(newFixedBlock(sizeof(Key) * static_cast<size_t>(count), BlockKind::KeyArray));
}

bool releaseKeyArray(Key* keys) {
    return releaseFixedBlock(keys, BlockKind::KeyArray);
}

KeySeq* newSeqHeader() {
    return static_cast<KeySeq*>(newFixedBlock(sizeof(KeySeq), BlockKind::Sequence));
}

bool releaseSeqHeader(KeySeq* seq) {
    return releaseFixedBlock(seq, BlockKind::Sequence);
}
