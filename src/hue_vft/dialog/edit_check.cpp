#include "hue_vft/dialog/edit_check.h"

#include "core/abi/preview_context.h"
#include "hue_vft/dialog/dialog_state.h"
#include "hue_vft/dialog/module_instance.h"
#include "hue_vft/dialog/resource_ids.h"

namespace {

UINT_PTR editTimerIdentifier(const PreviewContext& context) {
    return reinterpret_cast<UINT_PTR>(&context);
}

void showCheckMessage(const PreviewContext& context, const ParamRow& row, char* text, size_t textSize) {
    LoadStringA(moduleInstance, row.rangeMessageId, text, static_cast<int>(textSize));
    // A message procedure may run a modal loop; the edit timer keeps ticking
    // meanwhile, and must not stack one message on another.
    dialogState.editCheckShowing = 1;
    if (context.request.messageProc != nullptr)
        context.request.messageProc(1, 0, text, 0);
    dialogState.editCheckShowing = 0;
}

} // namespace

bool checkEditValue(HWND dialog, int32_t editId, const ParamRow& row, const PreviewContext& context, char* text,
                    size_t textSize, HWND box) {
    BOOL translated = FALSE;
    const int32_t value = static_cast<int32_t>(GetDlgItemInt(dialog, editId, &translated, TRUE));
    if (translated && inRowRange(row, value))
        return true;
    showCheckMessage(context, row, text, textSize);
    // Read after the message: EN_CHANGE has stored the last valid value typed.
    if (const HueOption* option = currentOption(&context))
        SetDlgItemInt(dialog, editId, static_cast<UINT>(option->*row.field), TRUE);
    SetFocus(box);
    return false;
}

INT_PTR onEditSetFocus(HWND dialog, PreviewContext& context, int32_t editId) {
    DialogState& state = dialogState;
    if (state.editTimerId != 0)
        KillTimer(dialog, editTimerIdentifier(context));
    // The period begins again at every gain of the focus.
    state.editTimerId = SetTimer(dialog, editTimerIdentifier(context), EDIT_CHECK_INTERVAL, hueEditTimerProc);
    state.pendingEditId = editId;
    return TRUE;
}

INT_PTR onEditKillFocus(HWND dialog, PreviewContext& context, int32_t r) {
    DialogState& state = dialogState;
    if (state.editTimerId != 0) {
        KillTimer(dialog, editTimerIdentifier(context));
        state.editTimerId = 0;
    }
    if (state.dlgCancelling != 0)
        return TRUE; // the cancelled dialog discards the working copy anyway
    // A message that takes the focus (a message box) makes the box lose it
    // while a failed check is showing; that check puts the box right itself.
    if (state.editCheckShowing != 0)
        return TRUE;
    char text[128] = {};
    const ParamRow& row = paramRows[r];
    checkEditValue(dialog, row.editId, row, context, text, sizeof text, state.rows[r].editWnd);
    return TRUE;
}

extern "C" HUE_ENTRY void CALLBACK hueEditTimerProc(HWND dialog, UINT, UINT_PTR eventId, DWORD) {
    const PreviewContext* context = reinterpret_cast<const PreviewContext*>(eventId);
    const DialogState& state = dialogState;
    if (context == nullptr || state.editCheckShowing != 0)
        return;
    // Any box but the hue box is checked as the saturation box.
    const ParamRow& row = paramRows[state.pendingEditId == IDC_HUE_EDIT ? HUE_ROW : SAT_ROW];
    char text[64] = {};
    checkEditValue(dialog, state.pendingEditId, row, *context, text, sizeof text,
                   GetDlgItem(dialog, state.pendingEditId));
}
