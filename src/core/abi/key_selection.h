// The record that comes with the key strip's WM_COMMAND.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

struct KeySelection {
    uint32_t pickedTime; // not read by the module; our host library puts the picked time here
    HueOption* option;   // the option of the key that became current
    int32_t keyIndex;    // -1 when no key is current
};

#if HUE_HOST_LAYOUT
static_assert(sizeof(KeySelection) == 12, "KeySelection size");
#endif
HUE_ASSERT_LAYOUT(KeySelection, option, 4);
HUE_ASSERT_LAYOUT(KeySelection, keyIndex, 8);
