#include "host/vft32/owned_blocks.h"

#include <windows.h>

#include <cstdlib>

#include "core/abi/vft32_host.h"

namespace {

struct OwnedBlock {
    const void* address; // null: a free slot
    BlockKind kind;
    KeyProc maker;
};

// An open-addressed table of the blocks by address, linear probing, at most
// three quarters full; a removal moves later entries of its run back, so
// that no search ever stops early at a hole. It grows by doubling and reports
// a failed growth instead of throwing.
struct BlockTable {
    OwnedBlock* slots;
    size_t capacity; // a power of two, or 0 before the first block
    size_t count;
};

constexpr size_t kFirstCapacity = 64;

// Calls may come from any thread of the host. A critical section, made when
// the library is loaded: the slim locks came only with Vista.
CRITICAL_SECTION blocksLock;
BlockTable blocks = {nullptr, 0, 0};

class BlocksGuard {
public:
    BlocksGuard() { EnterCriticalSection(&blocksLock); }
    ~BlocksGuard() { LeaveCriticalSection(&blocksLock); }
    BlocksGuard(const BlocksGuard&) = delete;
    BlocksGuard& operator=(const BlocksGuard&) = delete;
};

size_t homeSlot(const void* address, size_t capacity) {
    // Blocks are at least 8-byte aligned; mix the higher bits down.
    uintptr_t bits = reinterpret_cast<uintptr_t>(address) >> 3;
    bits ^= bits >> 15;
    bits *= 0x9E3779B1u;
    return static_cast<size_t>(bits ^ (bits >> 16)) & (capacity - 1);
}

// The slot that holds `address`, or the free slot where it would go.
size_t slotOf(const BlockTable& table, const void* address) {
    size_t i = homeSlot(address, table.capacity);
    while (table.slots[i].address != nullptr && table.slots[i].address != address)
        i = (i + 1) & (table.capacity - 1);
    return i;
}

bool growTable(BlockTable& table) {
    const size_t capacity = table.capacity == 0 ? kFirstCapacity : table.capacity * 2;
    if (capacity > SIZE_MAX / 2 / sizeof(OwnedBlock))
        return false;
    BlockTable grown = {static_cast<OwnedBlock*>(std::calloc(capacity, sizeof(OwnedBlock))), capacity, table.count};
    if (grown.slots == nullptr)
        return false;
    for (size_t i = 0; i < table.capacity; ++i)
        if (table.slots[i].address != nullptr)
            grown.slots[slotOf(grown, table.slots[i].address)] = table.slots[i];
    std::free(table.slots);
    table = grown;
    return true;
}

// Empties slot `hole` and closes the gap it leaves in its run.
void removeSlot(BlockTable& table, size_t hole) {
    const size_t mask = table.capacity - 1;
    table.slots[hole].address = nullptr;
    for (size_t i = (hole + 1) & mask; table.slots[i].address != nullptr; i = (i + 1) & mask) {
        const size_t home = homeSlot(table.slots[i].address, table.capacity);
        // The entry may move to the hole when its home is not between the
        // hole and its slot (cyclically).
        const bool homeAfterHole = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!homeAfterHole) {
            table.slots[hole] = table.slots[i];
            table.slots[i].address = nullptr;
            hole = i;
        }
    }
    --table.count;
}

OwnedBlock* findBlock(const void* address) {
    if (address == nullptr || blocks.capacity == 0)
        return nullptr;
    OwnedBlock& slot = blocks.slots[slotOf(blocks, address)];
    return slot.address != nullptr ? &slot : nullptr;
}

} // namespace

bool ownBlock(BlockKind kind, const void* address, KeyProc maker) {
    if (address == nullptr)
        return false;
    BlocksGuard guard;
    if (OwnedBlock* known = findBlock(address)) {
        *known = OwnedBlock{address, kind, maker};
        return true;
    }
    if ((blocks.count + 1) * 4 > blocks.capacity * 3 && !growTable(blocks))
        return false;
    blocks.slots[slotOf(blocks, address)] = OwnedBlock{address, kind, maker};
    ++blocks.count;
    return true;
}

bool disownBlock(BlockKind kind, const void* address, KeyProc* maker) {
    BlocksGuard guard;
    const OwnedBlock* found = findBlock(address);
    if (found == nullptr || found->kind != kind)
        return false;
    if (maker != nullptr)
        *maker = found->maker;
    removeSlot(blocks, static_cast<size_t>(found - blocks.slots));
    return true;
}

bool ownsBlock(BlockKind kind, const void* address) {
    BlocksGuard guard;
    const OwnedBlock* found = findBlock(address);
    return found != nullptr && found->kind == kind;
}

VFT32_API void HUE_CDECL vft32GetCounts(Vft32Counts* counts) {
    if (counts == nullptr)
        return;
    Vft32Counts tally{};
    BlocksGuard guard;
    for (size_t i = 0; i < blocks.capacity; ++i) {
        if (blocks.slots[i].address == nullptr)
            continue;
        switch (blocks.slots[i].kind) {
        case BlockKind::OptionRecord:
            ++tally.optionRecords;
            break;
        case BlockKind::KeyArray:
            ++tally.keyArrays;
            break;
        case BlockKind::Sequence:
            ++tally.sequences;
            break;
        }
    }
    *counts = tally;
}

bool startBlockTable() {
    // Unlike InitializeCriticalSection, this reports a failure on XP instead
    // of raising an exception.
    return InitializeCriticalSectionAndSpinCount(&blocksLock, 0) != FALSE;
}

void releaseBlockTable() {
    {
        BlocksGuard guard;
        std::free(blocks.slots);
        blocks = BlockTable{nullptr, 0, 0};
    }
    DeleteCriticalSection(&blocksLock);
}
