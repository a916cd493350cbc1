/*
 * Clamps both shifts in the option record itself, then writes the clamped values to each row's
 * controls.
 */
#include "dialog/refresh_controls.h"

#include "dialog/dialog_state.h"
#include "dialog/param_rows.h"
#include "abi/host_library.h"

namespace {

void showRowValue(HWND dialog, const ParamRow& row, HWND slider, int32_t value) {
    SetUpDownAttr(dialog, row.upDownId, 0, 0, value);
    SetSlider(slider, 0, value, 0, 0);
    // The cast keeps a negative value's bits and TRUE has them read as signed, so -36 shows as
    // -36.
    SetDlgItemInt(dialog, row.editId, static_cast<UINT>(value), TRUE);
}

} // namespace

void refreshControls(HWND dialog, HueOption* option) {
    option->*hueRow.field = clampToRow(hueRow, option->*hueRow.field);
    option->*satRow.field = clampToRow(satRow, option->*satRow.field);
    // Writing an edit box can send its change notification before the call returns, so the flag
    // spans both rows.
    dlgSyncing = 1;
    showRowValue(dialog, hueRow, hueSliderWnd, option->*hueRow.field);
    showRowValue(dialog, satRow, satSliderWnd, option->*satRow.field);
    dlgSyncing = 0;
}
