/*
 * Collects --keys and --frames for a command, then turns them into a clip length, where a given
 * frame count wins over the keys.
 */
#include "host/vfhost/clip_keys.h"

namespace {

constexpr uint32_t kDefaultClipFrames = 10;

} // namespace

bool takeClipKeysOption(CommandArgs& args, ClipKeys& clip) {
    if (args.takeOption("--keys")) {
        clip.keys = args.takeKeys("--keys");
        clip.haveKeys = true;
        return true;
    }
    if (args.takeOption("--frames")) {
        clip.frames = args.takeCount("--frames", 1);
        return true;
    }
    return false;
}

uint32_t clipFramesOf(const ClipKeys& clip) {
    if (clip.frames != 0)
        return clip.frames;
    // A last key at 9 makes 10 frames; at UINT32_MAX adding 1 would wrap to 0.
    if (clip.haveKeys)
        return clip.keys.back().time == UINT32_MAX ? UINT32_MAX : clip.keys.back().time + 1;
    return kDefaultClipFrames;
}
