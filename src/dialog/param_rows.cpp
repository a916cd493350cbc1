/*
 * Holds both parameter rows as constants and maps an edit box's identifier to its row.
 */
#include "dialog/param_rows.h"

#include "dialog/resource_ids.h"

// As signed 16-bit words 0xFF4C is -180 and 0x00B4 is 180; the two ranges pack them in opposite
// order.
const ParamRow hueRow = {
    IDC_HUE_LABEL, IDC_HUE_SLIDER, IDC_HUE_EDIT, IDC_HUE_UPDOWN, &HueOption::hueShift,
    HUE_MIN, HUE_MAX, 0xFF4C00B4u, 0x00B4FF4Cu, 36, IDS_HUE_RANGE,
};

const ParamRow satRow = {
    IDC_SAT_LABEL, IDC_SAT_SLIDER, IDC_SAT_EDIT, IDC_SAT_UPDOWN, &HueOption::saturationShift,
    SAT_MIN, SAT_MAX, 0xFF9C0064u, 0x0064FF9Cu, 20, IDS_SAT_RANGE,
};

const ParamRow* rowOfEdit(int32_t editId) {
    if (editId == IDC_HUE_EDIT)
        return &hueRow;
    if (editId == IDC_SAT_EDIT)
        return &satRow;
    return nullptr;
}
