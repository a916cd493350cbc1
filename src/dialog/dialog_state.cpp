#include "dialog/dialog_state.h"

#include "abi/preview_context.h"

PreviewContext* dlgContext;
HWND dlgWindow;
HWND hueEditWnd;
HWND satEditWnd;
HWND hueSliderWnd;
HWND satSliderWnd;
int32_t dlgCancelling;
UINT_PTR editTimerId;
int32_t pendingEditId;
int32_t dlgSyncing;
int32_t editCheckShowing;

PreviewContext* contextOf(HWND dialog) {
    // dlgContext outlives its dialog (and the edit action's stack that holds
    // it); only the window that WM_INITDIALOG introduced may use it.
    if (dlgContext == nullptr || dialog == nullptr || dialog != dlgWindow)
        return nullptr;
    return dlgContext;
}

HueOption* currentOption(const PreviewContext* context) {
    if (context == nullptr || context->currentKey == nullptr)
        return nullptr;
    return context->currentKey->option;
}
