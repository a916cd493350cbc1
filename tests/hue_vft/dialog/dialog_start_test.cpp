#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "core/abi/key_selection.h"
#include "edit_session.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_calls.h"

namespace {

uintptr_t word(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// What the rows show at the start, out-of-range options clamped, and the
// clamped values written back into the working copy's key only.
TEST(DialogStart, ShowsTheFirstKeyClampedInEveryControl) {
    struct Case {
        int32_t hue, sat;
        int32_t shownHue, shownSat;
    };
    const Case cases[] = {
        {45, -30, 45, -30},     {200, -30, 180, -30}, {-181, 101, -180, 100},
        {180, -100, 180, -100}, {0, -150, 0, -100},   {-1000, 1000, -180, 100},
    };
    for (const Case& c : cases) {
        HostSeq host(newKeySeq({{0, c.hue, c.sat}, {9, 10, 10}}));
        ASSERT_NE(host.seq, nullptr);
        const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
            EXPECT_EQ(d.context->currentKey, d.workSeq().keys) << "the first key is current";
            EXPECT_EQ(d.text(IDC_HUE_EDIT), decimal(c.shownHue));
            EXPECT_EQ(d.sliderPosition(IDC_HUE_SLIDER), c.shownHue);
            EXPECT_EQ(d.upDownPosition(IDC_HUE_UPDOWN), c.shownHue);
            EXPECT_EQ(d.text(IDC_SAT_EDIT), decimal(c.shownSat));
            EXPECT_EQ(d.sliderPosition(IDC_SAT_SLIDER), c.shownSat);
            EXPECT_EQ(d.upDownPosition(IDC_SAT_UPDOWN), c.shownSat);
            EXPECT_EQ(d.option().hueShift, c.shownHue) << "written back";
            EXPECT_EQ(d.option().saturationShift, c.shownSat) << "written back";
        });
        EXPECT_TRUE(run.scriptRan) << "the dialog never showed";
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(host.key(0).option->hueShift, c.hue) << "the host's own key is not touched";
        EXPECT_EQ(host.key(0).option->saturationShift, c.sat);
        EXPECT_TRUE(messageLog().texts.empty());
    }
}

// Ranges, step values and buddies are set once, at the start; then the rows
// are moved to the option (range word 0, buddy 0, steps 0).
TEST(DialogStart, SetsUpTheRowsThroughTheHostLibrary) {
    HostSeq host(newKeySeq({{0, 45, -30}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        const uintptr_t dialog = word(d.window);
        const uintptr_t hueSlider = word(d.item(IDC_HUE_SLIDER));
        const uintptr_t satSlider = word(d.item(IDC_SAT_SLIDER));
        // The up-down controls go by window, their buddies by identifier.
        const uintptr_t hueUpDown = word(d.item(IDC_HUE_UPDOWN));
        const uintptr_t satUpDown = word(d.item(IDC_SAT_UPDOWN));
        std::vector<ModuleCall> setUp;
        std::vector<ModuleCall> moves;
        for (const ModuleCall& call : moduleCalls().calls) {
            if (call.name != "SetSlider" && call.name != "SetUpDownAttr")
                continue;
            (call.args[call.name == "SetSlider" ? 1 : 2] != 0 ? setUp : moves).push_back(call);
        }
        ASSERT_EQ(setUp.size(), 4u);
        EXPECT_EQ(setUp[0].name, "SetUpDownAttr");
        EXPECT_EQ(setUp[0].args, (std::vector<uintptr_t>{dialog, hueUpDown, 0xFF4C00B4u, IDC_HUE_EDIT, 45}));
        EXPECT_EQ(setUp[1].name, "SetSlider");
        EXPECT_EQ(setUp[1].args, (std::vector<uintptr_t>{hueSlider, 0x00B4FF4Cu, 45, 36, 36}));
        EXPECT_EQ(setUp[2].name, "SetUpDownAttr");
        EXPECT_EQ(setUp[2].args,
                  (std::vector<uintptr_t>{dialog, satUpDown, 0xFF9C0064u, IDC_SAT_EDIT, uintptr_t(-30)}));
        EXPECT_EQ(setUp[3].name, "SetSlider");
        EXPECT_EQ(setUp[3].args, (std::vector<uintptr_t>{satSlider, 0x0064FF9Cu, uintptr_t(-30), 20, 20}));

        // The last moves are those that show the option: hue row, then saturation row.
        ASSERT_GE(moves.size(), 4u);
        const std::vector<ModuleCall> last(moves.end() - 4, moves.end());
        EXPECT_EQ(last[0].args, (std::vector<uintptr_t>{dialog, hueUpDown, 0, 0, 45}));
        EXPECT_EQ(last[1].args, (std::vector<uintptr_t>{hueSlider, 0, 45, 0, 0}));
        EXPECT_EQ(last[2].args, (std::vector<uintptr_t>{dialog, satUpDown, 0, 0, uintptr_t(-30)}));
        EXPECT_EQ(last[3].args, (std::vector<uintptr_t>{satSlider, 0, uintptr_t(-30), 0, 0}));

        // What the host library made of them.
        EXPECT_EQ(d.sliderMin(IDC_HUE_SLIDER), -180);
        EXPECT_EQ(d.sliderMax(IDC_HUE_SLIDER), 180);
        EXPECT_EQ(d.sliderMin(IDC_SAT_SLIDER), -100);
        EXPECT_EQ(d.sliderMax(IDC_SAT_SLIDER), 100);
        int lower = 0, upper = 0;
        SendMessageA(d.item(IDC_HUE_UPDOWN), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                     reinterpret_cast<LPARAM>(&upper));
        EXPECT_EQ(lower, -180);
        EXPECT_EQ(upper, 180);
        SendMessageA(d.item(IDC_SAT_UPDOWN), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                     reinterpret_cast<LPARAM>(&upper));
        EXPECT_EQ(lower, -100);
        EXPECT_EQ(upper, 100);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(d.item(IDC_HUE_UPDOWN), UDM_GETBUDDY, 0, 0)),
                  d.item(IDC_HUE_EDIT));
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(d.item(IDC_SAT_UPDOWN), UDM_GETBUDDY, 0, 0)),
                  d.item(IDC_SAT_EDIT));
    });
    EXPECT_TRUE(run.scriptRan);
}

// WM_INITDIALOG returns FALSE and leaves the focus in the hue box, whose edit
// timer is then running; the EN_CHANGE of the module's own writes are ignored.
TEST(DialogStart, FocusesTheHueBoxAndIgnoresItsOwnWrites) {
    HostSeq host(newKeySeq({{0, 45, -30}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        EXPECT_EQ(GetFocus(), d.item(IDC_HUE_EDIT));
        const std::vector<DialogCall> init = d.callsSince(0, WM_INITDIALOG);
        ASSERT_EQ(init.size(), 1u);
        EXPECT_EQ(init[0].result, FALSE);
        EXPECT_EQ(init[0].lParam, reinterpret_cast<LPARAM>(d.context));

        const std::vector<ModuleCall> timers = moduleCalls().named("SetTimer");
        ASSERT_FALSE(timers.empty());
        EXPECT_EQ(timers.back().args[0], word(d.window));
        EXPECT_EQ(timers.back().args[1], word(d.context)) << "the timer's identifier is the context";
        EXPECT_EQ(timers.back().args[2], 2500u);
        EXPECT_NE(timers.back().args[3], 0u);

        // The last EN_CHANGE of each box during the start came from the
        // module's own write of the shown value, and changed nothing.
        const DialogCall* lastHue = nullptr;
        const DialogCall* lastSat = nullptr;
        for (const DialogCall& call : d.calls) {
            if (call.message != WM_COMMAND || HIWORD(call.wParam) != EN_CHANGE || call.depth == 0)
                continue;
            (LOWORD(call.wParam) == IDC_HUE_EDIT ? lastHue : lastSat) = &call;
        }
        ASSERT_NE(lastHue, nullptr);
        ASSERT_NE(lastSat, nullptr);
        EXPECT_EQ(lastHue->result, FALSE);
        EXPECT_EQ(lastSat->result, FALSE);
    });
    EXPECT_TRUE(run.scriptRan);
}

// A message that reaches the procedure before WM_INITDIALOG finds no context:
// nothing is done and the result is FALSE, even when an earlier dialog's
// context is still on record. The dialog then starts as usual.
TEST(DialogStart, MessagesBeforeInitDialogDoNothing) {
    HostSeq host(newKeySeq({{0, 45, -30}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    // An earlier dialog, so that the module holds a context from before.
    runEditAction(host.seq, [](DialogUnderTest&) {});

    HueOption shown = {};
    shown.hueShift = 77;
    KeySelection selection = {0, &shown, 1};
    struct Early {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Early early[] = {
        {WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0},
        {WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0},
        {WM_COMMAND, MAKEWPARAM(IDC_HUE_EDIT, EN_CHANGE), 0},
        {WM_COMMAND, MAKEWPARAM(IDC_SAT_EDIT, EN_SETFOCUS), 0},
        {WM_COMMAND, MAKEWPARAM(IDC_HUE_EDIT, EN_KILLFOCUS), 0},
        {WM_COMMAND, MAKEWPARAM(IDC_KEY_STRIP, 0), reinterpret_cast<LPARAM>(&selection)},
        {WM_COMMAND, MAKEWPARAM(IDC_HELP_BUTTON, BN_CLICKED), reinterpret_cast<LPARAM>("VFILTER.HLP >d")},
        {WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 5), 0},
        {WM_SYSCOLORCHANGE, 0, 0},
    };
    std::vector<INT_PTR> results;
    size_t callsBeforeInit = 0;
    EditRunOptions options;
    options.beforeInit = [&](HWND dialog, DLGPROC dialogProc) {
        moduleCalls().clear();
        for (const Early& e : early) {
            if (e.message == WM_HSCROLL)
                results.push_back(dialogProc(dialog, e.message, e.wParam,
                                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_HUE_SLIDER))));
            else
                results.push_back(dialogProc(dialog, e.message, e.wParam, e.lParam));
        }
        callsBeforeInit = moduleCalls().calls.size();
    };
    const EditRun run = runEditAction(
        host.seq,
        [&](DialogUnderTest& d) {
            EXPECT_EQ(d.text(IDC_HUE_EDIT), "45") << "the dialog starts as usual";
            EXPECT_EQ(shown.hueShift, 77);
        },
        options);
    EXPECT_TRUE(run.scriptRan) << "an early OK or Cancel must not end the dialog";
    ASSERT_EQ(results.size(), std::size(early));
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], FALSE) << "early message " << i;
    EXPECT_EQ(callsBeforeInit, 0u) << "nothing called before WM_INITDIALOG";
    EXPECT_TRUE(messageLog().texts.empty());
}

// Each up-down is tied to its row's edit box and holds the row's range and
// the option's value, as the host library leaves it when it is given the
// control's window.
TEST(DialogStart, TiesEachUpDownToItsBoxWithTheRowsRange) {
    struct Row {
        int upDown, edit;
        int32_t lower, upper, value;
    };
    const Row rows[] = {
        {IDC_HUE_UPDOWN, IDC_HUE_EDIT, -180, 180, 45},
        {IDC_SAT_UPDOWN, IDC_SAT_EDIT, -100, 100, -30},
    };
    HostSeq host(newKeySeq({{0, 45, -30}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.upDown);
            HWND upDown = d.item(row.upDown);
            EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown, UDM_GETBUDDY, 0, 0)), d.item(row.edit));
            int lower = 0, upper = 0;
            SendMessageA(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
            EXPECT_EQ(lower, row.lower);
            EXPECT_EQ(upper, row.upper);
            BOOL failed = TRUE;
            const int32_t position =
                static_cast<int32_t>(SendMessageA(upDown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
            EXPECT_FALSE(failed) << "the buddy holds a number within the range";
            EXPECT_EQ(position, row.value);
        }
    });
    EXPECT_TRUE(run.scriptRan);
}

// One click on the upper arrow of the hue up-down: the control writes 46 into
// its buddy, and the box's EN_CHANGE carries it to the option and the trackbar.
TEST(DialogStart, HueUpArrowStepsTheHueByOneEverywhere) {
    HostSeq host(newKeySeq({{0, 45, -30}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        HWND upDown = d.item(IDC_HUE_UPDOWN);
        RECT client;
        ASSERT_TRUE(GetClientRect(upDown, &client));
        const LPARAM upperArrow = MAKELPARAM(client.right / 2, client.bottom / 4);
        SendMessageA(upDown, WM_LBUTTONDOWN, MK_LBUTTON, upperArrow);
        SendMessageA(upDown, WM_LBUTTONUP, 0, upperArrow);
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "46");
        EXPECT_EQ(d.option().hueShift, 46);
        EXPECT_EQ(d.sliderPosition(IDC_HUE_SLIDER), 46);
        EXPECT_EQ(d.upDownPosition(IDC_HUE_UPDOWN), 46);
        EXPECT_EQ(d.option().saturationShift, -30) << "the other row stays";
        EXPECT_EQ(d.text(IDC_SAT_EDIT), "-30");
    });
    EXPECT_TRUE(run.scriptRan);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(host.key(0).option->hueShift, 45) << "the edit is cancelled";
}

} // namespace
