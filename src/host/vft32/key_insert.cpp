/*
 * Builds the new option record and a larger key array first and switches the sequence over once
 * both are ready, so a failure on the way leaves the sequence unchanged.
 */
#include "host/vft32/key_insert.h"

#include <cstring>

#include "host/vft32/library_memory.h"
#include "host/vft32/option_at_time.h"
#include "host/vft32/option_records.h"

int32_t insertKeyAt(KeySeq& seq, KeyProc keyProc, uint32_t time) {
    if (keyProc == nullptr || seq.keys == nullptr || seq.count < 1)
        return -1;
    int32_t index = 0;
    while (index < seq.count && seq.keys[index].time < time)
        ++index;
    if (index < seq.count && seq.keys[index].time == time)
        return -1;

    HueOption* option = newOptionRecord(keyProc, HUE_OPTION_SIZE);
    if (option == nullptr)
        return -1;
    Key* keys = nullptr;
    // The array is made last, so a failure here leaves just the option record to release.
    if (!optionAtTime(seq, keyProc, time, &option) || (keys = newKeyArray(seq.count + 1)) == nullptr) {
        releaseOptionRecord(option, keyProc);
        return -1;
    }
    // For keys at 0, 10, 20 and time 15, index is 2: two keys stay before it, one moves up.
    const size_t before = static_cast<size_t>(index), after = static_cast<size_t>(seq.count - index);
    std::memcpy(keys, seq.keys, before * sizeof(Key));
    keys[index] = Key{time, option};
    std::memcpy(keys + index + 1, seq.keys + index, after * sizeof(Key));

    // An array the library did not make stays its maker's to release.
    releaseKeyArray(seq.keys);
    seq.keys = keys;
    seq.count += 1;
    if (time > seq.endTime)
        seq.endTime = time;
    return index;
}
