// The module's one filter descriptor and its instance handle, set at start-up.
#pragma once
#include <windows.h>

#include "core/abi/filter_descriptor.h"
#include "hue_vft/dialog/module_instance.h"

extern FilterDescriptor hueFilterDescriptor[1];

// Fills the descriptor from the string table of `instance`.
void buildFilterDescriptor(HINSTANCE instance);
