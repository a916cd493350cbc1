// The dialog's two parameter rows, hue and saturation, as data: the items of
// each row, the option field it edits, its range and how the host library
// sets up its trackbar and up-down control.
#pragma once
#include <cstdint>

#include "abi/option.h"

struct ParamRow {
    int32_t labelId;
    int32_t sliderId;
    int32_t editId;
    int32_t upDownId;
    int32_t HueOption::*field;
    int32_t minimum, maximum;
    uint32_t upDownRange; // low 16 bits the upper bound, high 16 bits the lower
    uint32_t sliderRange; // low 16 bits the minimum, high 16 bits the maximum
    int32_t step;         // both step values: a tenth of the range
    unsigned rangeMessageId;
};

extern const ParamRow hueRow;
extern const ParamRow satRow;

// The row of edit box `editId`, or null for any other item.
const ParamRow* rowOfEdit(int32_t editId);

inline bool inRowRange(const ParamRow& row, int32_t value) {
    return value >= row.minimum && value <= row.maximum;
}

inline int32_t clampToRow(const ParamRow& row, int32_t value) {
    return value < row.minimum ? row.minimum : value > row.maximum ? row.maximum : value;
}
