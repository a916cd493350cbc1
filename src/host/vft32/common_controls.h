// The common controls (comctl32), loaded when the first settings dialog is
// made rather than with the library: a host that only renders never loads
// them. The window subclassing the dialog uses comes from the same DLL and
// goes through here as well.
#pragma once
#include <windows.h>

#include <commctrl.h>

// Loads comctl32 once and registers its trackbar and up-down classes; true
// when they are there. Called for every message of the settings dialog,
// the first of which (WM_SETFONT) comes before its controls are created.
bool loadCommonControls();

// comctl32's SetWindowSubclass, RemoveWindowSubclass and DefSubclassProc;
// before comctl32 is loaded (or when it cannot be) the first two fail and the
// third is DefWindowProcA.
BOOL setWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
BOOL removeWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT defSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
