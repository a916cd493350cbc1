// Making, copying and releasing key sequences: the header, its key array and
// each key's option record.
#include <cstring>

#include "core/abi/vft32_host.h"
#include "host/vft32/library_memory.h"
#include "host/vft32/option_records.h"
#include "host/vft32/owned_blocks.h"

namespace {

// Releases the options of keys[0..count) and the array itself.
void releaseKeys(Key* keys, int32_t count, KeyProc seqProc) {
    for (int32_t i = 0; i < count; ++i)
        releaseOptionRecord(keys[i].option, seqProc);
    releaseKeyArray(keys);
}

bool timesAscend(const uint32_t* times, int32_t count) {
    for (int32_t i = 1; i < count; ++i) {
        if (times[i] < times[i - 1])
            return false;
    }
    return true;
}

// A key array with a fresh option record for every key, or null with nothing
// held. Each record is zero-filled, then filled from `source` when given.
Key* makeKeys(int32_t count, KeyProc keyProc, int32_t optionSize, const Key* source) {
    Key* keys = newKeyArray(count);
    if (keys == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (source != nullptr) {
            keys[i].time = source[i].time;
            if (source[i].option == nullptr) {
                releaseKeys(keys, i, keyProc);
                return nullptr;
            }
        }
        keys[i].option = newOptionRecord(keyProc, optionSize);
        bool filled = keys[i].option != nullptr &&
                      (source == nullptr || copyOptionRecord(keyProc, optionSize, &keys[i].option, &source[i]));
        if (!filled) {
            releaseKeys(keys, keys[i].option != nullptr ? i + 1 : i, keyProc);
            return nullptr;
        }
    }
    return keys;
}

} // namespace

VFT32_API KeySeq* HUE_CDECL vft32NewKeySeq(int32_t count, const uint32_t* times, KeyProc keyProc, int32_t optionSize) {
    if (count < 1 || times == nullptr || !timesAscend(times, count))
        return nullptr;
    if (keyProc == nullptr && (optionSize < 1 || optionSize > kMaxOwnOptionSize))
        return nullptr;
    KeySeq* seq = newSeqHeader();
    if (seq == nullptr)
        return nullptr;
    Key* keys = makeKeys(count, keyProc, optionSize, nullptr);
    if (keys == nullptr) {
        releaseSeqHeader(seq);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
        keys[i].time = times[i];
    seq->reserved0 = 0;
    seq->endTime = times[count - 1];
    seq->count = count;
    seq->keys = keys;
    seq->keyProc = keyProc;
    return seq;
}

VFT32_API int32_t HUE_CDECL vft32FreeKeySeq(KeySeq* seq) {
    if (seq == nullptr)
        return 0;
    if (seq->keys == nullptr) {
        seq->count = 0;
        return 1;
    }
    if (!ownsBlock(BlockKind::KeyArray, seq->keys))
        return 0;
    releaseKeys(seq->keys, seq->count, seq->keyProc);
    seq->keys = nullptr;
    seq->count = 0;
    return 1;
}

VFT32_API int32_t HUE_CDECL vft32DeleteKeySeq(KeySeq* seq) {
    if (seq == nullptr || !ownsBlock(BlockKind::Sequence, seq))
        return 0;
    // A header whose keys are not the library's keeps them; the header goes.
    vft32FreeKeySeq(seq);
    releaseSeqHeader(seq);
    return 1;
}

VFT32_API int32_t HUE_CDECL vft32DupKeySeq(const KeySeq* source, KeySeq* copy, int32_t optionSize) {
    if (source == nullptr || copy == nullptr || source->count < 1 || source->keys == nullptr)
        return 0;
    if (source->keyProc == nullptr && (optionSize < 1 || optionSize > kMaxOwnOptionSize))
        return 0;
    Key* keys = makeKeys(source->count, source->keyProc, optionSize, source->keys);
    if (keys == nullptr)
        return 0;
    // The source may be the copy's own header: read it whole before writing.
    KeySeq made = *source;
    made.keys = keys;
    *copy = made;
    return 1;
}
