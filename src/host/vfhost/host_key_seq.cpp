#include "host/vfhost/host_key_seq.h"

#include <algorithm>

#include "core/abi/film_request.h"
#include "core/abi/vft32_host.h"
#include "host/vfhost/host_failure.h"

namespace {

// The system gives a process about 65,535 movable memory blocks, and the
// library takes one for each key's options (a few go to others): a list
// this long that the library cannot take has met that limit, not the end
// of memory.
constexpr size_t kManyKeys = 60000;

} // namespace

HostKeySeq::HostKeySeq(const LoadedModule& module, const std::vector<KeyEntry>* keys, uint32_t clipFrames) {
    const int32_t optionSize = module.descriptors[0].optionSize;
    if (keys != nullptr && optionSize < HUE_OPTION_SIZE)
        fail(module.path + ": its options (" + std::to_string(optionSize) +
             " bytes) hold no hue and saturation shifts to set from keys");
    std::vector<uint32_t> times;
    if (keys != nullptr) {
        for (const KeyEntry& key : *keys)
            times.push_back(key.time);
    } else {
        times = {0, std::max<uint32_t>(clipFrames, 2) - 1};
    }
    seq_ = vft32NewKeySeq(static_cast<int32_t>(times.size()), times.data(), nullptr, optionSize);
    if (seq_ == nullptr && times.size() > kManyKeys)
        fail("the key list holds " + std::to_string(times.size()) +
             " keys, more than the host library holds (about 65,500: each key's options take a memory block of "
             "their own)");
    if (seq_ == nullptr)
        throw std::bad_alloc();
    module.vfGetInfo(0, 0, INFO_INIT_KEYS, seq_);
    if (keys == nullptr)
        return;
    for (size_t i = 0; i < keys->size(); ++i) {
        HueOption& option = *seq_->keys[i].option;
        option.hueShift = (*keys)[i].hueShift;
        option.saturationShift = (*keys)[i].saturationShift;
    }
}

HostKeySeq::~HostKeySeq() {
    vft32DeleteKeySeq(seq_);
}

uint32_t spanAtTime(const KeySeq& seq, uint32_t time, uint32_t clipFrames) {
    if (seq.count < 2 || time < seq.keys[0].time || time >= seq.keys[seq.count - 1].time)
        return 1;
    return std::max<uint32_t>(clipFrames, 2);
}
