// Set-up of the settings dialog's trackbars and up-down controls from the
// range words a filter passes: two signed 16-bit bounds in one 32-bit word.
#include <windows.h>

#include <commctrl.h>

#include <utility>

#include "core/abi/module_imports.h"

namespace {

int32_t lowHalf(uint32_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}
int32_t highHalf(uint32_t word) {
    return static_cast<int16_t>(word >> 16);
}

} // namespace

// range: low 16 bits the minimum, high 16 bits the maximum (TBM_SETRANGE's
// layout), set through TBM_SETRANGEMIN/MAX so that negative bounds arrive
// whole on every trackbar. lineStep is the arrow keys' step; pageStep that
// of Page Up/Down and of a click beside the thumb, and the spacing of the
// tick marks. A zero range or step leaves that setting as it was; the
// position is always set.
VFT32_API HUE_ENTRY int32_t HUE_CDECL SetSlider(HWND trackbar, uint32_t range, int32_t position, int32_t lineStep,
                                                int32_t pageStep) {
    if (!IsWindow(trackbar))
        return 0;
    if (range != 0) {
        int32_t minimum = lowHalf(range), maximum = highHalf(range);
        if (minimum > maximum)
            std::swap(minimum, maximum);
        SendMessageA(trackbar, TBM_SETRANGEMIN, FALSE, minimum);
        SendMessageA(trackbar, TBM_SETRANGEMAX, TRUE, maximum);
    }
    if (lineStep != 0)
        SendMessageA(trackbar, TBM_SETLINESIZE, 0, lineStep);
    if (pageStep != 0) {
        SendMessageA(trackbar, TBM_SETPAGESIZE, 0, pageStep);
        SendMessageA(trackbar, TBM_SETTICFREQ, static_cast<WPARAM>(pageStep), 0);
    }
    SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
    return 1;
}

// `upDown` is the control's window; only its buddy comes by identifier.
// range: low 16 bits the upper bound, high 16 bits the lower (UDM_SETRANGE's
// layout). A nonzero buddyId ties that edit box of `dialog` to the control.
// With UDS_SETBUDDYINT the control writes every position it is given into
// its buddy, which raises EN_CHANGE there while this call runs.
VFT32_API HUE_ENTRY int32_t HUE_CDECL SetUpDownAttr(HWND dialog, HWND upDown, uint32_t range, int32_t buddyId,
                                                    int32_t position) {
    if (!IsWindow(upDown))
        return 0;
    if (range != 0)
        SendMessageA(upDown, UDM_SETRANGE32, static_cast<WPARAM>(highHalf(range)), lowHalf(range));
    if (buddyId != 0) {
        HWND buddy = GetDlgItem(dialog, buddyId);
        if (buddy != nullptr)
            SendMessageA(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    }
    SendMessageA(upDown, UDM_SETPOS32, 0, position);
    return 1;
}
