// SetSlider and SetUpDownAttr on real trackbars, up-down controls and edit
// boxes: the range words, the steps, the buddy and position-only calls.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "core/abi/module_imports.h"

namespace {

// Builds a real parent window with a trackbar, an up-down control and two edit boxes for each
// test, calls SetSlider or SetUpDownAttr on them, and reads the result back with the controls' own
// messages. The two functions pack a range in opposite orders: -180 to 180 is 0x00B4FF4C for the
// slider and 0xFF4C00B4 for the up-down control, where 0x00B4 is 180 and 0xFF4C is -180 as signed
// words. A zero range, step or buddy id means that the setting stays as it is.
constexpr int kTrackbarId = 260, kEditId = 210, kUpDownId = 270, kOtherEditId = 211;

// A parent window that counts the EN_CHANGE of its edit boxes.
int editChanges = 0;

// An edit box sends EN_CHANGE to its parent directly, so the count is up to date when the call
// under test returns and no message loop is needed. The control id in the low word is not looked
// at, so both boxes are counted.
LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)
        ++editChanges;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Each test gets a fresh fixture and so fresh controls, with no range or buddy left from another
// test.
class ControlSetup : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = parentProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ControlSetupParent";
        // The class stays registered for the life of the process. In later tests this call fails
        // and the class already there is used, so only the window's creation is asserted.
        RegisterClassA(&windowClass);
        // Created without WS_VISIBLE, so neither the parent nor its children appear on the screen.
        parent = CreateWindowExA(0, "ControlSetupParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
        // TBS_AUTOTICKS makes the trackbar place tick marks over its range, which the tick counts
        // below rely on.
        trackbar = child(TRACKBAR_CLASSA, kTrackbarId, WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, 10, 10, 200, 30);
        edit = child("EDIT", kEditId, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 50, 60, 20);
        otherEdit = child("EDIT", kOtherEditId, WS_CHILD | WS_VISIBLE | WS_BORDER, 100, 50, 60, 20);
        // UDS_SETBUDDYINT makes the control write its position into the buddy, UDS_NOTHOUSANDS
        // keeps separators out of that text, and UDS_ARROWKEYS lets it act on the up and down
        // keys. UDS_AUTOBUDDY is absent, so there is no buddy until SetUpDownAttr sets one.
        upDown = child(UPDOWN_CLASSA, kUpDownId,
                       WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 70,
                       50, 16, 20);
        // The counter is global and outlives the fixture, so it is cleared once the controls
        // exist.
        editChanges = 0;
    }
    // Destroying the parent destroys its child controls too.
    void TearDown() override { DestroyWindow(parent); }

    HWND child(const char* className, int id, DWORD style, int x, int y, int w, int h) {
        // For a child window the menu argument carries the control id, by which SetUpDownAttr is
        // later told its buddy.
        return CreateWindowExA(0, className, "", style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    }
    LRESULT tb(UINT message) const { return SendMessageA(trackbar, message, 0, 0); }
    int32_t upDownLower() const {
        int lower = 0, upper = 0;
        // The 32-bit query writes both bounds through pointers, so negative bounds arrive with
        // their sign.
        SendMessageA(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
        return lower;
    }
    int32_t upDownUpper() const {
        int lower = 0, upper = 0;
        SendMessageA(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
        return upper;
    }
    std::string editText(HWND box) const {
        char text[32] = {};
        GetWindowTextA(box, text, sizeof text);
        return text;
    }

    HWND parent = nullptr, trackbar = nullptr, edit = nullptr, otherEdit = nullptr, upDown = nullptr;
};

// The first four values go into SetSlider; the last three are what the trackbar must report
// afterwards.
struct SliderCase {
    uint32_t range;
    int32_t position, lineStep, pageStep;
    int32_t minimum, maximum, shownPosition;
};

TEST_F(ControlSetup, SliderRangeWordIsMinimumLowMaximumHighSigned) {
    const SliderCase cases[] = {
        {0x00B4FF4C, -10, 36, 36, -180, 180, -10}, // the hue row
        {0x0064FF9C, 57, 20, 20, -100, 100, 57},   // the saturation row
        {0xFFCEFF9C, -70, 5, 10, -100, -50, -70},  // both bounds negative
        {0x00B4FF4C, 200, 36, 36, -180, 180, 180}, // a position beyond the range is kept within it
        {0xFF4C00B4, 0, 1, 2, -180, 180, 0},       // bounds the wrong way round
    };
    // The cases share one trackbar, so each starts from the range the previous one left. In the
    // fourth, position 200 must be set after the new range: under the old range of -100 to -50 it
    // would stop at -50 and not at 180.
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.range);
        EXPECT_EQ(SetSlider(trackbar, c.range, c.position, c.lineStep, c.pageStep), 1);
        EXPECT_EQ(tb(TBM_GETRANGEMIN), c.minimum);
        EXPECT_EQ(tb(TBM_GETRANGEMAX), c.maximum);
        EXPECT_EQ(tb(TBM_GETPOS), c.shownPosition);
        EXPECT_EQ(tb(TBM_GETLINESIZE), c.lineStep);
        EXPECT_EQ(tb(TBM_GETPAGESIZE), c.pageStep);
    }
}

TEST_F(ControlSetup, SliderTicksOneStepApartAsTheItemTextCountsThem) {
    // Both ranges give 11 ticks: 360 / 36 + 1 and 200 / 20 + 1. The second call must replace the
    // first call's ticks, not add to them.
    SetSlider(trackbar, 0x00B4FF4C, 0, 36, 36);
    EXPECT_EQ(tb(TBM_GETNUMTICS), 11); // "-180,180,11"
    SetSlider(trackbar, 0x0064FF9C, 0, 20, 20);
    EXPECT_EQ(tb(TBM_GETNUMTICS), 11); // "-100,100,11"
}

TEST_F(ControlSetup, SliderRangeZeroAndStepsZeroMoveThePositionOnly) {
    SetSlider(trackbar, 0x00B4FF4C, -10, 36, 36);
    // The range word 0 is not taken as a range from 0 to 0, which would hold the position at 0.
    EXPECT_EQ(SetSlider(trackbar, 0, 150, 0, 0), 1);
    EXPECT_EQ(tb(TBM_GETPOS), 150);
    EXPECT_EQ(tb(TBM_GETRANGEMIN), -180);
    EXPECT_EQ(tb(TBM_GETRANGEMAX), 180);
    EXPECT_EQ(tb(TBM_GETLINESIZE), 36);
    EXPECT_EQ(tb(TBM_GETPAGESIZE), 36);
    EXPECT_EQ(tb(TBM_GETNUMTICS), 11);
    // The position is still kept within the range that was left in place.
    EXPECT_EQ(SetSlider(trackbar, 0, -181, 0, 0), 1);
    EXPECT_EQ(tb(TBM_GETPOS), -180);
}

TEST_F(ControlSetup, SliderOnNoWindowDoesNothing) {
    EXPECT_EQ(SetSlider(nullptr, 0x00B4FF4C, 0, 36, 36), 0);
    // A handle that is not null but names no window must be refused as well.
    EXPECT_EQ(SetSlider(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234)), 0, 0, 0, 0), 0);
}

// `range` and `position` go into SetUpDownAttr; the bounds and the buddy's text are what must be
// found afterwards.
struct UpDownCase {
    uint32_t range;
    int32_t position;
    int32_t lower, upper;
    const char* buddyText;
};

TEST_F(ControlSetup, UpDownRangeWordIsUpperLowLowerHighAndTheBuddyShowsThePosition) {
    const UpDownCase cases[] = {
        {0xFF4C00B4, 26, -180, 180, "26"},     // the hue row
        {0xFF9C0064, -100, -100, 100, "-100"}, // the saturation row
        {0xFF4C00B4, 200, -180, 180, "180"},   // kept within the range
    };
    for (const UpDownCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.range);
        // Cleared for each case, or the change made by an earlier case would satisfy the check at
        // the end.
        editChanges = 0;
        EXPECT_EQ(SetUpDownAttr(parent, upDown, c.range, kEditId, c.position), 1);
        EXPECT_EQ(upDownLower(), c.lower);
        EXPECT_EQ(upDownUpper(), c.upper);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)), edit);
        EXPECT_EQ(editText(edit), c.buddyText);
        // The control writes its buddy's text, and the box reports the change.
        EXPECT_GE(editChanges, 1);
    }
}

TEST_F(ControlSetup, UpDownRangeZeroAndBuddyZeroMoveThePositionOnly) {
    SetUpDownAttr(parent, upDown, 0xFF9C0064, kEditId, 10);
    // Only the position changes, and the buddy that was kept shows the new value.
    EXPECT_EQ(SetUpDownAttr(parent, upDown, 0, 0, -55), 1);
    EXPECT_EQ(upDownLower(), -100);
    EXPECT_EQ(upDownUpper(), 100);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)), edit);
    EXPECT_EQ(editText(edit), "-55");
    EXPECT_EQ(editText(otherEdit), "");
}

TEST_F(ControlSetup, UpDownUpArrowGoesTowardsTheUpperBound) {
    // Starting at 179, the first key press reaches 180 and the second stays there, since the
    // control has no UDS_WRAP style.
    SetUpDownAttr(parent, upDown, 0xFF4C00B4, kEditId, 179);
    SendMessageA(upDown, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(static_cast<int32_t>(SendMessageA(upDown, UDM_GETPOS32, 0, 0)), 180);
    SendMessageA(upDown, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(static_cast<int32_t>(SendMessageA(upDown, UDM_GETPOS32, 0, 0)), 180);
}

TEST_F(ControlSetup, UpDownThatIsNotThereDoesNothing) {
    EXPECT_EQ(SetUpDownAttr(parent, nullptr, 0xFF4C00B4, kEditId, 5), 0);
    EXPECT_EQ(SetUpDownAttr(parent, reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234)), 0xFF4C00B4, kEditId, 5), 0);
    // Neither refused call may write to the edit box, although its id was valid.
    EXPECT_EQ(editText(edit), "");
    // An unknown buddy leaves the control's own buddy as it was.
    SetUpDownAttr(parent, upDown, 0xFF4C00B4, kEditId, 5);
    // No child has the id 999, yet the call still returns 1 and applies the position.
    EXPECT_EQ(SetUpDownAttr(parent, upDown, 0, 999, 6), 1);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)), edit);
    EXPECT_EQ(editText(edit), "6");
}

} // namespace
