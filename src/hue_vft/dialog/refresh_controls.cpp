#include "hue_vft/dialog/refresh_controls.h"

#include "core/abi/module_imports.h"
#include "hue_vft/dialog/dialog_state.h"
#include "hue_vft/dialog/param_rows.h"

namespace {

void showRowValue(HWND dialog, int32_t r, int32_t value) {
    const RowWindows& windows = dialogState.rows[r];
    SetUpDownAttr(dialog, windows.upDownWnd, 0, 0, value);
    SetSlider(windows.sliderWnd, 0, value, 0, 0);
    SetDlgItemInt(dialog, paramRows[r].editId, static_cast<UINT>(value), TRUE);
}

} // namespace

void refreshControls(HWND dialog, HueOption* option) {
    for (const ParamRow& row : paramRows)
        option->*row.field = clampToRow(row, option->*row.field);
    dialogState.dlgSyncing = 1;
    for (int32_t r = 0; r < ROW_COUNT; ++r)
        showRowValue(dialog, r, option->*paramRows[r].field);
    dialogState.dlgSyncing = 0;
}
