// The module's share of the settings dialog: a dispatch over the messages
// that the host's preview dialog passes on, one handler for each.
#include "dialog/dialog_proc.h"

#include <commctrl.h>

#include <cstring>
#include <initializer_list>

#include "dialog/dialog_state.h"
#include "dialog/edit_check.h"
#include "abi/key_selection.h"
#include "dialog/param_rows.h"
#include "dialog/preview_keys.h"
#include "dialog/refresh_controls.h"
#include "dialog/resource_ids.h"
#include "filter/filter_proc.h"
#include "abi/host_library.h"
#include "keys/key_proc.h"
#include "abi/preview_context.h"

namespace {

constexpr DWORD HELP_CONTEXT_NUMBER = 20;
constexpr int32_t NO_CURRENT_KEY = -1;

HWND sliderOf(const ParamRow& row) {
    return &row == &hueRow ? hueSliderWnd : satSliderWnd;
}

HWND editOf(const ParamRow& row) {
    return &row == &hueRow ? hueEditWnd : satEditWnd;
}

// Ranges, step values and the buddy box of a row, set once at the start.
void setUpRow(HWND dialog, const ParamRow& row, const HueOption& option) {
    const int32_t value = option.*row.field;
    SetUpDownAttr(dialog, row.upDownId, row.upDownRange, row.editId, value);
    SetSlider(sliderOf(row), row.sliderRange, option.*row.field, row.step, row.step);
}

INT_PTR onInitDialog(HWND dialog, LPARAM lParam) {
    dlgCancelling = 0;
    editTimerId = 0;
    dlgContext = reinterpret_cast<PreviewContext*>(lParam);
    dlgWindow = dlgContext != nullptr ? dialog : nullptr;
    if (dlgContext == nullptr)
        return FALSE;
    hueEditWnd = GetDlgItem(dialog, IDC_HUE_EDIT);
    satEditWnd = GetDlgItem(dialog, IDC_SAT_EDIT);
    hueSliderWnd = GetDlgItem(dialog, IDC_HUE_SLIDER);
    satSliderWnd = GetDlgItem(dialog, IDC_SAT_SLIDER);
    HueOption* option = currentOption(dlgContext);
    SetFocus(hueEditWnd);
    if (option == nullptr)
        return FALSE;
    setUpRow(dialog, hueRow, *option);
    setUpRow(dialog, satRow, *option);
    refreshControls(dialog, option);
    return FALSE; // the focus is set already
}

INT_PTR onSysColorChange(HWND dialog) {
    SendDlgItemMessageA(dialog, IDC_HUE_SLIDER, WM_SYSCOLORCHANGE, 0, 0);
    SendDlgItemMessageA(dialog, IDC_SAT_SLIDER, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

INT_PTR onEndDialog(HWND dialog, int32_t id) {
    dlgCancelling = id & IDCANCEL; // 0 for OK, 2 for Cancel
    EndDialog(dialog, id);
    return TRUE;
}

// A typed value is taken over only when it is a number within the row's
// range; anything else waits for the edit check.
INT_PTR onEditChange(HWND dialog, const ParamRow& row, HueOption* option) {
    if (dlgSyncing != 0)
        return FALSE; // the procedure's own write
    BOOL translated = FALSE;
    const int32_t value = static_cast<int32_t>(GetDlgItemInt(dialog, row.editId, &translated, TRUE));
    if (translated && inRowRange(row, value) && option != nullptr) {
        option->*row.field = value;
        SetSlider(sliderOf(row), 0, value, 0, 0);
    }
    return TRUE;
}

INT_PTR onEditNotification(HWND dialog, PreviewContext& context, const ParamRow& row, UINT code,
                           HueOption* option) {
    switch (code) {
    case EN_CHANGE:
        return onEditChange(dialog, row, option);
    case EN_SETFOCUS:
        return onEditSetFocus(dialog, context, row.editId);
    case EN_KILLFOCUS:
        return onEditKillFocus(dialog, context, row);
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
    for (const ParamRow* row : {&hueRow, &satRow}) {
        EnableWindow(GetDlgItem(dialog, row->labelId), enable);
        EnableWindow(sliderOf(*row), enable);
        EnableWindow(editOf(*row), enable);
        EnableWindow(GetDlgItem(dialog, row->upDownId), enable);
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
    if (const ParamRow* row = rowOfEdit(id))
        return onEditNotification(dialog, context, *row, code, option);
    if (id == IDC_KEY_STRIP)
        return onKeySelection(dialog, lParam);
    if (id == IDC_HELP_BUTTON)
        return onHelp(dialog, lParam);
    return FALSE;
}

void takeSliderPosition(HWND dialog, const ParamRow& row, HueOption* option, int32_t position) {
    if (option == nullptr)
        return;
    option->*row.field = position;
    SetDlgItemInt(dialog, row.editId, static_cast<UINT>(position), TRUE);
    UpdateWindow(editOf(row));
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
    dlgSyncing = 1;
    PreviewPair pair = {nullptr, nullptr};
    if (context.request.keySeq != nullptr)
        pair = findPreviewPair(*context.request.keySeq, context.previewTime);
    const HWND scrolled = reinterpret_cast<HWND>(lParam);
    if (scrolled != nullptr) {
        const int32_t position = static_cast<int32_t>(SendMessageA(scrolled, TBM_GETPOS, 0, 0));
        if (scrolled == hueSliderWnd)
            takeSliderPosition(dialog, hueRow, option, position);
        else if (scrolled == satSliderWnd)
            takeSliderPosition(dialog, satRow, option, position);
    }
    renderPreview(context, pair);
    dlgSyncing = 0;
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
