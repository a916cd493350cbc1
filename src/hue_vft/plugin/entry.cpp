#include <windows.h>

#include <cstring>

#include "core/abi/option.h"
#include "hue_vft/dialog/resource_ids.h"
#include "hue_vft/plugin/descriptor.h"

HINSTANCE moduleInstance;
FilterDescriptor hueFilterDescriptor[1];

namespace {

void loadDescriptorText(HINSTANCE instance, UINT id, char* field, size_t fieldSize) {
    char text[64] = {};
    LoadStringA(instance, id, text, sizeof text);
    // Every text fits its field with its terminating zero; the tail stays zero.
    const size_t length = strnlen(text, fieldSize - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

} // namespace

void buildFilterDescriptor(HINSTANCE instance) {
    FilterDescriptor& d = hueFilterDescriptor[0];
    d.version = FILTER_VERSION;
    loadDescriptorText(instance, IDS_FILTER_IDENT, d.ident, sizeof d.ident);
    loadDescriptorText(instance, IDS_FILTER_NAME, d.name, sizeof d.name);
    loadDescriptorText(instance, IDS_FILTER_MENU_NAME, d.menuName, sizeof d.menuName);
    loadDescriptorText(instance, IDS_GROUP_NAME, d.groupName, sizeof d.groupName);
    loadDescriptorText(instance, IDS_GROUP_MENU_NAME, d.groupMenuName, sizeof d.groupMenuName);
    d.optionSize = HUE_OPTION_SIZE;
    d.spare = 0;
    d.hostCode = FILTER_HOST_CODE;
}

extern "C" HUE_ENTRY BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        moduleInstance = instance;
        buildFilterDescriptor(instance);
    }
    return TRUE;
}
