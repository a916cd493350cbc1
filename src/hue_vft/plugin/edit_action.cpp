#include "hue_vft/plugin/edit_action.h"

#include <cstring>

#include "core/abi/module_imports.h"
#include "core/abi/preview_context.h"
#include "core/filter/filter_proc.h"
#include "core/keys/key_proc.h"
#include "hue_vft/dialog/dialog_proc.h"
#include "hue_vft/dialog/resource_ids.h"
#include "hue_vft/plugin/descriptor.h"
#include "hue_vft/plugin/report.h"

namespace {

constexpr INT_PTR DIALOG_OK = 1;

void fillModuleFields(PreviewContext& context, const ActionRequest& copy) {
    context.request = copy;
    context.optionSize = HUE_OPTION_SIZE;
    context.keyProc = hueKeyProc;
    context.descriptor = hueFilterDescriptor;
    context.module = moduleInstance;
    context.filterProc = hueFilterProc;
    context.dialogProc = hueDialogProc;
    context.extra = 0;
}

} // namespace

int32_t editAction(const ActionRequest& copy) {
    // The host's area is filled by its preview dialog; it starts out zero
    // rather than with whatever the stack held.
    PreviewContext context = {};
    fillModuleFields(context, copy);

    KeySeq workSeq = {};
    if (vft32DupKeySeq(copy.keySeq, &workSeq, HUE_OPTION_SIZE) == 0) {
        reportString(copy.messageProc, IDS_OUT_OF_MEMORY, 128);
        return 0;
    }
    if (workSeq.count < 1 || workSeq.keys == nullptr) {
        vft32FreeKeySeq(&workSeq); // nothing to edit
        return 0;
    }

    context.request.keySeq = &workSeq;
    workSeq.keyProc = hueKeyProc;
    context.currentKey = workSeq.keys;
    context.workOption = &context.optionBuffer;
    std::memcpy(&context.optionBuffer, workSeq.keys[0].option, sizeof(HueOption));

    const INT_PTR result = DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(IDD_HUE_SETTINGS), copy.parent,
                                           PreviewDlgProc, reinterpret_cast<LPARAM>(&context));
    if (result == DIALOG_OK) {
        vft32FreeKeySeq(copy.keySeq);
        std::memcpy(copy.keySeq, &workSeq, sizeof workSeq);
        return 1;
    }
    // Cancel, and a dialog that never showed (-1 or 0), commit nothing.
    vft32FreeKeySeq(&workSeq);
    return 0;
}
