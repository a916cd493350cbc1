// Shows an option in both parameter rows.
#pragma once
#include <windows.h>

#include "core/abi/option.h"

// Clamps the option's shifts into their ranges (writing them back into the
// option) and moves the up-down, trackbar and edit box of each row to them.
// The edit boxes' EN_CHANGE from these writes is ignored.
void refreshControls(HWND dialog, HueOption* option);
