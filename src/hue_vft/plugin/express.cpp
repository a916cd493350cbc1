#include <cstring>

#include "core/abi/module_exports.h"
#include "hue_vft/plugin/descriptor.h"

extern "C" HUE_ENTRY int32_t HUE_CDECL vfExpress(void* buffer) {
    if (buffer == nullptr)
        return 1; // the number of descriptors
    std::memcpy(buffer, hueFilterDescriptor, sizeof hueFilterDescriptor);
    return 1;
}
