#include "hue_vft/dialog/dialog_state.h"

#include "core/abi/preview_context.h"

DialogState dialogState;

PreviewContext* contextOf(HWND dialog) {
    // dlgContext outlives its dialog (and the edit action's stack that holds
    // it); only the window that WM_INITDIALOG introduced may use it.
    if (dialogState.dlgContext == nullptr || dialog == nullptr || dialog != dialogState.dlgWindow)
        return nullptr;
    return dialogState.dlgContext;
}

HueOption* currentOption(const PreviewContext* context) {
    if (context == nullptr || context->currentKey == nullptr)
        return nullptr;
    return context->currentKey->option;
}
