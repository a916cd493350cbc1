#include "hue_vft/dialog/param_rows.h"

// The words and steps the host library is handed for each row.
static_assert(paramRows[HUE_ROW].upDownRange() == 0xFF4C00B4u, "hue up-down: 180 over -180");
static_assert(paramRows[HUE_ROW].sliderRange() == 0x00B4FF4Cu, "hue trackbar: -180..180");
static_assert(paramRows[HUE_ROW].step() == 36, "hue steps");
static_assert(paramRows[SAT_ROW].upDownRange() == 0xFF9C0064u, "saturation up-down: 100 over -100");
static_assert(paramRows[SAT_ROW].sliderRange() == 0x0064FF9Cu, "saturation trackbar: -100..100");
static_assert(paramRows[SAT_ROW].step() == 20, "saturation steps");
static_assert(rowOfEdit(IDC_HUE_EDIT) == HUE_ROW && rowOfEdit(IDC_SAT_EDIT) == SAT_ROW && rowOfEdit(IDC_HUE_SLIDER) < 0,
              "rows by edit box");
