#include "vft32/owned_blocks.h"

#include <unordered_map>

#include "abi/vft32_host.h"

namespace {

struct OwnedBlock {
    BlockKind kind;
    KeyProc maker;
};

// Calls may come from any thread of the host.
SRWLOCK blocksLock = SRWLOCK_INIT;

std::unordered_map<const void*, OwnedBlock>& ownedBlocks() {
    static std::unordered_map<const void*, OwnedBlock> blocks;
    return blocks;
}

class BlocksGuard {
public:
    BlocksGuard() { AcquireSRWLockExclusive(&blocksLock); }
    ~BlocksGuard() { ReleaseSRWLockExclusive(&blocksLock); }
    BlocksGuard(const BlocksGuard&) = delete;
    BlocksGuard& operator=(const BlocksGuard&) = delete;
};

} // namespace

void ownBlock(BlockKind kind, const void* address, KeyProc maker) {
    BlocksGuard guard;
    ownedBlocks()[address] = OwnedBlock{kind, maker};
}

bool disownBlock(BlockKind kind, const void* address, KeyProc* maker) {
    BlocksGuard guard;
    auto& blocks = ownedBlocks();
    auto found = blocks.find(address);
    if (found == blocks.end() || found->second.kind != kind)
        return false;
    if (maker != nullptr)
        *maker = found->second.maker;
    blocks.erase(found);
    return true;
}

bool ownsBlock(BlockKind kind, const void* address) {
    BlocksGuard guard;
    auto& blocks = ownedBlocks();
    auto found = blocks.find(address);
    return found != blocks.end() && found->second.kind == kind;
}

VFT32_API void HUE_CDECL vft32GetCounts(Vft32Counts* counts) {
    if (counts == nullptr)
        return;
    Vft32Counts tally{};
    BlocksGuard guard;
    for (const auto& entry : ownedBlocks()) {
        switch (entry.second.kind) {
        case BlockKind::OptionRecord: ++tally.optionRecords; break;
        case BlockKind::KeyArray: ++tally.keyArrays; break;
        case BlockKind::Sequence: ++tally.sequences; break;
        }
    }
    *counts = tally;
}
