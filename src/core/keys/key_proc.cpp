#include "core/keys/key_proc.h"

#include <cstring>

#include "core/keys/interpolate.h"
#include "core/keys/record_memory.h"

namespace {

int32_t allocOption(HueOption** target) {
    *target = static_cast<HueOption*>(globalAllocLocked(sizeof(HueOption)));
    return *target != nullptr ? 1 : 0;
}

int32_t freeOption(HueOption** target) {
    // The host's pointer is left as it was.
    globalFreeLocked(*target);
    return 1;
}

int32_t copyOption(HueOption** target, const Key* from) {
    std::memcpy(*target, from->option, sizeof(HueOption));
    return 1;
}

} // namespace

extern "C" HUE_ENTRY int32_t HUE_CDECL hueKeyProc(uint32_t op, uint32_t time, HueOption** target, const Key* from,
                                                  const Key* to) {
    switch (op & 0xFFFFu) {
    case KEY_INTERPOLATE:
        return interpolateOption(time, *from, *to, **target);
    case KEY_ALLOC:
        return allocOption(target);
    case KEY_FREE:
        return freeOption(target);
    case KEY_COPY:
        return copyOption(target, from);
    default:
        return 1;
    }
}
