// The module's share of the settings dialog: a dispatch over the messages
// that the host's preview dialog passes on, one handler for each.
#include "hue_vft/dialog/dialog_proc.h"

#include <commctrl.h>

#include <cstring>

#include "core/abi/key_selection.h"
#include "core/abi/module_imports.h"
#include "core/abi/preview_context.h"
#include "core/filter/filter_proc.h"
#include "core/keys/key_proc.h"
#include "hue_vft/dialog/dialog_state.h"
#include "hue_vft/dialog/edit_check.h"
#include "hue_vft/dialog/param_rows.h"
#include "hue_vft/dialog/preview_keys.h"
#include "hue_vft/dialog/refresh_controls.h"
#include "hue_vft/dialog/resource_ids.h"

namespace {

constexpr DWORD HELP_CONTEXT_NUMBER = 20;
constexpr int32_t NO_CURRENT_KEY = -1;

// Ranges, step values and the buddy box of a row, set once at the start.
void setUpRow(HWND dialog, int32_t r, const HueOption& option) {
    const ParamRow& row = paramRows[r];
    const RowWindows& windows = dialogState.rows[r];
    const int32_t value = option.*row.field;
    SetUpDownAttr(dialog, windows.upDownWnd, row.upDownRange(), row.editId, value);
    SetSlider(windows.sliderWnd, row.sliderRange(), value, row.step(), row.step());
}

INT_PTR onInitDialog(HWND dialog, LPARAM lParam) {
    DialogState& state = dialogState;
    state.dlgCancelling = 0;
    state.editTimerId = 0;
    state.dlgContext = reinterpret_cast<PreviewContext*>(lParam);
    state.dlgWindow = state.dlgContext != nullptr ? dialog : nullptr;
    if (state.dlgContext == nullptr)
        return FALSE;
    for (int32_t r = 0; r < ROW_COUNT; ++r) {
        state.rows[r].editWnd = GetDlgItem(dialog, paramRows[r].editId);
        state.rows[r].sliderWnd = GetDlgItem(dialog, paramRows[r].sliderId);
        state.rows[r].upDownWnd = GetDlgItem(dialog, paramRows[r].upDownId);
    }
    HueOption* option = currentOption(state.dlgContext);
    SetFocus(state.rows[HUE_ROW].editWnd);
    if (option == nullptr)
        return FALSE;
    for (int32_t r = 0; r < ROW_COUNT; ++r)
        setUpRow(dialog, r, *option);
    refreshControls(dialog, option);
    return FALSE; // the focus is set already
}

INT_PTR onSysColorChange(HWND dialog) {
    SendDlgItemMessageA(dialog, IDC_HUE_SLIDER, WM_SYSCOLORCHANGE, 0, 0);
    SendDlgItemMessageA(dialog, IDC_SAT_SLIDER, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

INT_PTR onEndDialog(HWND dialog, int32_t id) {
    // Cancel's own identifier while a Cancel ends the dialog, 0 for OK: a box
    // that loses the focus on the way out is then not checked.
    dialogState.dlgCancelling = id == IDCANCEL ? IDCANCEL : 0;
    EndDialog(dialog, id);
    return TRUE;
}

// A typed value is taken over only when it is a number within the row's
// range; anything else waits for the edit check.
INT_PTR onEditChange(HWND dialog, int32_t r, HueOption* option) {
    if (dialogState.dlgSyncing != 0)
        return FALSE; // the procedure's own write
    const ParamRow& row = paramRows[r];
    BOOL translated = FALSE;
    const int32_t value = static_cast<int32_t>(GetDlgItemInt(dialog, row.editId, &translated, TRUE));
    if (translated && inRowRange(row, value) && option != nullptr) {
        option->*row.field = value;
        SetSlider(dialogState.rows[r].sliderWnd, 0, value, 0, 0);
    }
    return TRUE;
}

INT_PTR onEditNotification(HWND dialog, PreviewContext& context, int32_t r, UINT code, HueOption* option) {
    switch (code) {
    case EN_CHANGE:
        return onEditChange(dialog, r, option);
    case EN_SETFOCUS:
        return onEditSetFocus(dialog, context, paramRows[r].editId);
    case EN_KILLFOCUS:
        return onEditKillFocus(dialog, context, r);
    default:
        return FALSE;
    }
}

// The host's key strip made another key current, or none.
INT_PTR onKeySelection(HWND dialog, LPARAM lParam) {
    const KeySelection* selection = reinterpret_cast<const KeySelection*>(lParam);
    if (selection == nullptr)
        return FALSE;
    const BOOL enable = selection->keyIndex != NO_CURRENT_KEY;
    for (int32_t r = 0; r < ROW_COUNT; ++r) {
        const RowWindows& windows = dialogState.rows[r];
        EnableWindow(GetDlgItem(dialog, paramRows[r].labelId), enable);
        EnableWindow(windows.sliderWnd, enable);
        EnableWindow(windows.editWnd, enable);
        EnableWindow(windows.upDownWnd, enable);
    }
    if (selection->option != nullptr)
        refreshControls(dialog, selection->option);
    return FALSE;
}

// lParam is the help file's text, supplied by the host.
INT_PTR onHelp(HWND dialog, LPARAM lParam) {
    const char* helpFile = reinterpret_cast<const char*>(lParam);
    if (helpFile != nullptr)
        WinHelpA(dialog, helpFile, HELP_CONTEXT, HELP_CONTEXT_NUMBER);
    return FALSE;
}

INT_PTR onCommand(HWND dialog, PreviewContext& context, WPARAM wParam, LPARAM lParam) {
    const int32_t id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HueOption* option = currentOption(&context);
    if (id == IDOK || id == IDCANCEL)
        return onEndDialog(dialog, id);
    if (const int32_t r = rowOfEdit(id); r >= 0)
        return onEditNotification(dialog, context, r, code, option);
    if (id == IDC_KEY_STRIP)
        return onKeySelection(dialog, lParam);
    if (id == IDC_HELP_BUTTON)
        return onHelp(dialog, lParam);
    return FALSE;
}

void takeSliderPosition(HWND dialog, int32_t r, HueOption* option, int32_t position) {
    if (option == nullptr)
        return;
    option->*paramRows[r].field = position;
    SetDlgItemInt(dialog, paramRows[r].editId, static_cast<UINT>(position), TRUE);
    UpdateWindow(dialogState.rows[r].editWnd);
}

// The preview's option at the preview time, from the pair around it; the
// sequence's first key has no key before it and is copied whole.
void setPreviewOption(PreviewContext& context, const PreviewPair& pair) {
    HueOption** target = &context.previewJob.option;
    if (*target == nullptr || pair.to == nullptr || pair.to->option == nullptr)
        return;
    if (pair.from == nullptr)
        std::memcpy(*target, pair.to->option, sizeof(HueOption));
    else if (pair.from->option != nullptr)
        hueKeyProc(KEY_INTERPOLATE, context.previewTime, target, pair.from, pair.to);
}

void renderPreview(PreviewContext& context, const PreviewPair& pair) {
    setPreviewOption(context, pair);
    hueFilterProc(&context.previewJob); // a failure leaves the old picture
    if (context.previewWindow != nullptr) {
        InvalidateRect(context.previewWindow, nullptr, FALSE);
        UpdateWindow(context.previewWindow);
    }
}

// Every trackbar message (drag step, click, key, end of tracking) takes the
// position and re-renders the preview.
INT_PTR onHScroll(HWND dialog, PreviewContext& context, LPARAM lParam) {
    HueOption* option = currentOption(&context);
    vft32CloseTimer();
    dialogState.dlgSyncing = 1;
    PreviewPair pair = {nullptr, nullptr};
    if (context.request.keySeq != nullptr)
        pair = findPreviewPair(*context.request.keySeq, context.previewTime);
    const HWND scrolled = reinterpret_cast<HWND>(lParam);
    if (scrolled != nullptr) {
        const int32_t position = static_cast<int32_t>(SendMessageA(scrolled, TBM_GETPOS, 0, 0));
        for (int32_t r = 0; r < ROW_COUNT; ++r) {
            if (scrolled == dialogState.rows[r].sliderWnd) {
                takeSliderPosition(dialog, r, option, position);
                break;
            }
        }
    }
    renderPreview(context, pair);
    dialogState.dlgSyncing = 0;
    vft32OpenTimer(&context);
    return TRUE;
}

} // namespace

extern "C" HUE_ENTRY INT_PTR CALLBACK hueDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        return onInitDialog(dialog, lParam);
    PreviewContext* context = contextOf(dialog);
    if (context == nullptr)
        return FALSE; // before WM_INITDIALOG there is nothing to work on
    switch (message) {
    case WM_SYSCOLORCHANGE:
        return onSysColorChange(dialog);
    case WM_COMMAND:
        return onCommand(dialog, *context, wParam, lParam);
    case WM_HSCROLL:
        return onHScroll(dialog, *context, lParam);
    default:
        return FALSE;
    }
}
