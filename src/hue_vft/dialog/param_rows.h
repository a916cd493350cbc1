// The dialog's two parameter rows, hue and saturation, as data: the items of
// each row, the option field it edits, its range and how the host library
// sets up its trackbar and up-down control. The range words and the steps
// are worked out from each row's minimum and maximum.
#pragma once
#include <cstdint>

#include "core/abi/option.h"
#include "hue_vft/dialog/resource_ids.h"

enum RowIndex : int32_t { HUE_ROW = 0, SAT_ROW = 1, ROW_COUNT = 2 };

// Two signed 16-bit bounds in one word, `low` in the low half.
constexpr uint32_t boundsWord(int32_t high, int32_t low) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) | static_cast<uint16_t>(low);
}

struct ParamRow {
    int32_t labelId;
    int32_t sliderId;
    int32_t editId;
    int32_t upDownId;
    int32_t HueOption::*field;
    int32_t minimum, maximum;
    unsigned rangeMessageId;

    // Low 16 bits the upper bound, high 16 bits the lower (the up-down's layout).
    constexpr uint32_t upDownRange() const { return boundsWord(minimum, maximum); }
    // Low 16 bits the minimum, high 16 bits the maximum (the trackbar's layout).
    constexpr uint32_t sliderRange() const { return boundsWord(maximum, minimum); }
    // Both step values: a tenth of the range.
    constexpr int32_t step() const { return (maximum - minimum) / 10; }
};

inline constexpr ParamRow paramRows[ROW_COUNT] = {
    {IDC_HUE_LABEL, IDC_HUE_SLIDER, IDC_HUE_EDIT, IDC_HUE_UPDOWN, &HueOption::hueShift, HUE_MIN, HUE_MAX,
     IDS_HUE_RANGE},
    {IDC_SAT_LABEL, IDC_SAT_SLIDER, IDC_SAT_EDIT, IDC_SAT_UPDOWN, &HueOption::saturationShift, SAT_MIN, SAT_MAX,
     IDS_SAT_RANGE},
};

// The row of edit box `editId`, or -1 for any other item.
constexpr int32_t rowOfEdit(int32_t editId) {
    for (int32_t r = 0; r < ROW_COUNT; ++r)
        if (paramRows[r].editId == editId)
            return r;
    return -1;
}

inline bool inRowRange(const ParamRow& row, int32_t value) {
    return value >= row.minimum && value <= row.maximum;
}

inline int32_t clampToRow(const ParamRow& row, int32_t value) {
    return value < row.minimum ? row.minimum : value > row.maximum ? row.maximum : value;
}
