// The keys and the clip length that every command with keys (render, edit,
// film, bench) takes from its command line (--keys LIST, --frames N), and the
// length of the clip they make.
#pragma once
#include <cstdint>
#include <vector>

#include "core/keylist/key_list.h"
#include "host/vfhost/command_args.h"

struct ClipKeys {
    bool haveKeys = false;      // --keys given; else the filter's new sequence
    std::vector<KeyEntry> keys; // with haveKeys: at least one, times never falling
    uint32_t frames = 0;        // --frames; 0 when not given
};

// Takes --keys LIST or --frames N when one of them is next; false otherwise.
bool takeClipKeysOption(CommandArgs& args, ClipKeys& clip);

// The clip's length: --frames, else up to the last key (which may be the
// host's last time), else the film's own default of ten frames.
uint32_t clipFramesOf(const ClipKeys& clip);
