/*
 * Makes, fills and releases option records, through a key procedure or in the library's own locked
 * global memory. The procedure stored with each record when it is made later decides how it is
 * released, whatever the sequence then holds.
 */
#include "host/vft32/option_records.h"

#include <cstring>

#include "host/vft32/library_memory.h"
#include "host/vft32/owned_blocks.h"

HueOption* newOptionRecord(KeyProc keyProc, int32_t optionSize) {
    HueOption* record = nullptr;
    if (keyProc != nullptr) {
        // A procedure that reports success without an address has failed too.
        if (keyProc(KEY_ALLOC, 0, &record, nullptr, nullptr) == 0)
            record = nullptr;
    } else if (optionSize >= 1 && optionSize <= kMaxOwnOptionSize) {
        record = static_cast<HueOption*>(globalAllocLocked(static_cast<size_t>(optionSize)));
    }
    if (record != nullptr && !ownBlock(BlockKind::OptionRecord, record, keyProc)) {
        // Unrecorded, it could never be released: give it back at once.
        if (keyProc != nullptr)
            keyProc(KEY_FREE, 0, &record, nullptr, nullptr);
        else
            globalFreeLocked(record);
        return nullptr;
    }
    return record;
}

void releaseOptionRecord(HueOption* record, KeyProc seqProc) {
    KeyProc maker = nullptr;
    if (record == nullptr || !disownBlock(BlockKind::OptionRecord, record, &maker))
        return;
    // A null maker marks the library's own memory, which goes back to the global heap even when
    // seqProc is given.
    if (maker == nullptr) {
        globalFreeLocked(record);
        return;
    }
    KeyProc freeProc = seqProc != nullptr ? seqProc : maker;
    freeProc(KEY_FREE, 0, &record, nullptr, nullptr);
}

// Without a procedure the copy is flat: both records must hold at least optionSize bytes, and
// pointers inside the record would end up shared.
bool copyOptionRecord(KeyProc keyProc, int32_t optionSize, HueOption** target, const Key* from) {
    if (*target == nullptr || from->option == nullptr)
        return false;
    if (keyProc != nullptr)
        return keyProc(KEY_COPY, 0, target, from, nullptr) != 0;
    if (optionSize < 1)
        return false;
    std::memcpy(*target, from->option, static_cast<size_t>(optionSize));
    return true;
}
