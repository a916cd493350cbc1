// The settings dialog's module-wide state. There is one set for the whole
// module, so there is one settings dialog at a time.
#pragma once
#include <windows.h>

#include <cstdint>

#include "abi/option.h"

struct PreviewContext;

extern PreviewContext* dlgContext; // the open dialog's context, from WM_INITDIALOG; stays after the end
extern HWND dlgWindow;             // the dialog that dlgContext belongs to
extern HWND hueEditWnd;            // edit box 210
extern HWND satEditWnd;            // edit box 211
extern HWND hueSliderWnd;          // trackbar 260
extern HWND satSliderWnd;          // trackbar 261
extern int32_t dlgCancelling;      // 2 once Cancel was chosen: leaving a box then checks nothing
extern UINT_PTR editTimerId;       // the running edit timer, 0 when none runs
extern int32_t pendingEditId;      // the box the edit timer checks, 210 or 211
extern int32_t dlgSyncing;         // 1 while the procedure writes the row controls itself
extern int32_t editCheckShowing;   // 1 while a failed check's message is up

// The context of `dialog` when WM_INITDIALOG has given it one, else null: a
// message that comes before WM_INITDIALOG, or to another window, finds none.
PreviewContext* contextOf(HWND dialog);

// The option record of the context's current key; null when there is none.
HueOption* currentOption(const PreviewContext* context);
