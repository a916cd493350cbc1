// The key sequence the host renders with: made by the host library, given
// the filter's default options by the module (INFO_INIT_KEYS), then the
// user's keys.
#pragma once
#include <cstdint>
#include <vector>

#include "core/abi/option.h"
#include "core/keylist/key_list.h"
#include "host/vfhost/filter_module.h"

class HostKeySeq {
public:
    // With keys, one key per entry with the entry's shifts (the filter's
    // options must hold them: hueShift and saturationShift at 20 and 24).
    // Without, the filter's new sequence for a clip of `clipFrames` frames:
    // keys at its first and its last frame.
    HostKeySeq(const LoadedModule& module, const std::vector<KeyEntry>* keys, uint32_t clipFrames);
    ~HostKeySeq();
    HostKeySeq(const HostKeySeq&) = delete;
    HostKeySeq& operator=(const HostKeySeq&) = delete;

    KeySeq* get() const { return seq_; }

private:
    KeySeq* seq_ = nullptr;
};

// The span the host passes with a frame at `time` of a clip `clipFrames`
// long. Between the first and the last key the clip moves (the span, at least
// 2, makes the filter interpolate the pair of keys around the time). Before
// the first key and from the last key on there is no pair to interpolate:
// 1 holds the key in force, as for a still.
uint32_t spanAtTime(const KeySeq& seq, uint32_t time, uint32_t clipFrames);
