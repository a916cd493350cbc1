#include <cstring>

#include "core/abi/action_request.h"
#include "core/abi/module_exports.h"
#include "hue_vft/plugin/edit_action.h"
#include "hue_vft/plugin/render_action.h"

extern "C" HUE_ENTRY int32_t HUE_CDECL vfAction(int32_t, ActionRequest* request) {
    // Every field is read from a copy taken at entry.
    ActionRequest copy;
    std::memcpy(&copy, request, sizeof copy);
    switch (copy.action) {
    case ACTION_EDIT:
        return editAction(copy);
    case ACTION_COMPARE:
        return compareAction(copy);
    default:
        return renderAction(copy, request);
    }
}
