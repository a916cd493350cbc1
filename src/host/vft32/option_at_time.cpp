/*
 * Produces the options for one moment of a sequence by handing the key procedure either one end
 * key to copy or a neighbouring pair to interpolate. The caller supplies the target record, which
 * must already exist.
 */
#include "host/vft32/option_at_time.h"

#include "host/vft32/key_search.h"

namespace {

bool copyKeyOption(KeyProc keyProc, HueOption** target, const Key& key) {
    if (key.option == nullptr)
        return false;
    return keyProc(KEY_COPY, 0, target, &key, nullptr) != 0;
}

} // namespace

bool optionAtTime(const KeySeq& seq, KeyProc keyProc, uint32_t time, HueOption** target) {
    if (keyProc == nullptr || *target == nullptr)
        return false;
    KeyChoice later = laterKeyOfPair(seq.keys, seq.count, time);
    if (later.index < 0)
        return false;
    if (!later.exact) {
        // Outside the keys the options hold at the nearest end.
        const Key& end = time < seq.keys[0].time ? seq.keys[0] : seq.keys[seq.count - 1];
        return copyKeyOption(keyProc, target, end);
    }
    // Stepping back one key relies on an exact result having an index of at least 1.
    const Key& from = seq.keys[later.index - 1];
    const Key& to = seq.keys[later.index];
    if (from.option == nullptr || to.option == nullptr)
        return false;
    return keyProc(KEY_INTERPOLATE, time, target, &from, &to) != 0;
}
