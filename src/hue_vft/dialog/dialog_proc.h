// The module's share of the settings dialog, called by the host's preview dialog.
#pragma once
#include <windows.h>

#include "core/abi/conventions.h"

extern "C" HUE_ENTRY INT_PTR CALLBACK hueDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
