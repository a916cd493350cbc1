// The settings dialog's module-wide state: one record for the whole module,
// so there is one settings dialog at a time. All zero when the module loads.
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/abi/option.h"
#include "hue_vft/dialog/param_rows.h"

struct PreviewContext;

// The controls of one parameter row, fetched at WM_INITDIALOG.
struct RowWindows {
    HWND sliderWnd; // trackbar 260 or 261
    HWND editWnd;   // edit box 210 or 211
    HWND upDownWnd; // up-down 270 or 271
};

struct DialogState {
    PreviewContext* dlgContext; // the open dialog's context, from WM_INITDIALOG; stays after the end
    HWND dlgWindow;             // the dialog that dlgContext belongs to
    RowWindows rows[ROW_COUNT]; // by row: hue, saturation
    int32_t dlgCancelling;      // 2 once Cancel was chosen: leaving a box then checks nothing
    UINT_PTR editTimerId;       // the running edit timer, 0 when none runs
    int32_t pendingEditId;      // the box the edit timer checks, 210 or 211
    int32_t dlgSyncing;         // 1 while the procedure writes the row controls itself
    int32_t editCheckShowing;   // 1 while a failed check's message is up
};

extern DialogState dialogState;

// The context of `dialog` when WM_INITDIALOG has given it one, else null: a
// message that comes before WM_INITDIALOG, or to another window, finds none.
PreviewContext* contextOf(HWND dialog);

// The option record of the context's current key; null when there is none.
HueOption* currentOption(const PreviewContext* context);
