/*
 * Checks how the module's dialog follows the key strip. The first test hands selection records
 * straight to the module's procedure, which isolates its reaction from the host. The other two
 * click the real strip, so the host changes the current key and notifies the module itself. Each
 * script runs inside runEditAction's modal loop, and what must outlast the dialog, such as the
 * result and the committed options, is checked after it returns.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "core/abi/key_selection.h"
#include "edit_session.h"
#include "host/vft32/controls.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_calls.h"

namespace {

// The order counts: the first test compares the module's EnableWindow calls with this list one by
// one.
const int kRowControls[] = {IDC_HUE_LABEL, IDC_HUE_SLIDER, IDC_HUE_EDIT, IDC_HUE_UPDOWN,
                            IDC_SAT_LABEL, IDC_SAT_SLIDER, IDC_SAT_EDIT, IDC_SAT_UPDOWN};

HueOption shifts(int32_t hue, int32_t sat) {
    HueOption o = {};
    o.hueShift = hue;
    o.saturationShift = sat;
    return o;
}

// The key strip's notification enables the eight row controls, in row order,
// when a key is current and disables them when none is (-1 at offset 8); in
// both cases the rows show the option the record names, clamped and written
// back into it.
TEST(DialogKeyStrip, SelectionEnablesTheRowsAndShowsItsOption) {
    struct Case {
        int32_t keyIndex;
        HueOption option;
        int32_t shownHue, shownSat;
    };
    // The index alternates between -1 and a key, so each case after the first must flip the rows'
    // state. Hue is clamped to -180..180 and saturation to -100..100: 200 and -150 become 180 and
    // -100, while -30 and 40 stay as they are even with the rows disabled.
    const Case cases[] = {
        {-1, shifts(200, -150), 180, -100},
        {1, shifts(-5, 7), -5, 7},
        {-1, shifts(-30, 40), -30, 40},
        {0, shifts(-181, 101), -180, 100},
    };
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 30, 40}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        // Keeps the focus out of the edit boxes, which are about to be disabled.
        d.focus(IDOK);
        // Taken by value, because the module writes the clamped numbers back into the option.
        for (Case c : cases) {
            KeySelection selection = {0xDEADBEEF, &c.option, c.keyIndex};
            const HueOption currentBefore = d.option();
            // Leaves only the calls made for this case in the log, so that they can be counted
            // below.
            moduleCalls().clear();

            // The direct call goes round the host, so the context's current key does not move
            // while the rows show another option. The checks at the end of the loop depend on
            // that.
            EXPECT_EQ(d.callModule(WM_COMMAND, MAKEWPARAM(IDC_KEY_STRIP, 1), reinterpret_cast<LPARAM>(&selection)),
                      FALSE);

            const BOOL enabled = c.keyIndex != -1;
            std::vector<ModuleCall> expected;
            for (int id : kRowControls) {
                EXPECT_EQ(IsWindowEnabled(d.item(id)), enabled) << "item " << id << ", key " << c.keyIndex;
                expected.push_back(
                    ModuleCall{"EnableWindow", {reinterpret_cast<uintptr_t>(d.item(id)), uintptr_t(enabled)}, ""});
            }
            const std::vector<ModuleCall> enables = moduleCalls().named("EnableWindow");
            // The sizes must match before the loop below may index both lists.
            ASSERT_EQ(enables.size(), expected.size());
            for (size_t i = 0; i < enables.size(); ++i)
                EXPECT_EQ(enables[i].args, expected[i].args) << "call " << i;

            EXPECT_EQ(d.text(IDC_HUE_EDIT), decimal(c.shownHue));
            EXPECT_EQ(d.sliderPosition(IDC_HUE_SLIDER), c.shownHue);
            EXPECT_EQ(d.upDownPosition(IDC_HUE_UPDOWN), c.shownHue);
            EXPECT_EQ(d.text(IDC_SAT_EDIT), decimal(c.shownSat));
            EXPECT_EQ(d.sliderPosition(IDC_SAT_SLIDER), c.shownSat);
            EXPECT_EQ(d.upDownPosition(IDC_SAT_UPDOWN), c.shownSat);
            EXPECT_EQ(c.option.hueShift, c.shownHue) << "clamped into the record";
            EXPECT_EQ(c.option.saturationShift, c.shownSat);
            EXPECT_EQ(d.option().hueShift, currentBefore.hueShift) << "the context's current key is not the one shown";
            EXPECT_EQ(d.option().saturationShift, currentBefore.saturationShift);
        }
    });
    EXPECT_TRUE(run.scriptRan);
    // Out of range values from a record are clamped silently, without the range message.
    EXPECT_TRUE(messageLog().texts.empty());
}

// Presses and releases the left button at x, halfway down the strip. The messages are sent and not
// posted, so the strip has handled both on return and the caller can check the effect at once.
void clickStrip(const DialogUnderTest& d, int x) {
    HWND strip = d.item(IDC_KEY_STRIP);
    RECT client;
    GetClientRect(strip, &client);
    SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, client.bottom / 2));
    SendMessageA(strip, WM_LBUTTONUP, 0, MAKELPARAM(x, client.bottom / 2));
}

// Asks the strip itself for the key's x, so the tests do not depend on its width or scale.
int keyX(const DialogUnderTest& d, int index) {
    return static_cast<int>(SendMessageA(d.item(IDC_KEY_STRIP), KEYSTRIP_GETKEYX, index, 0));
}

// A click on a key of the host's key strip makes that key current: the rows
// show its option, clamped into the ranges and written back, and edit it;
// OK commits the edits into that key.
TEST(DialogKeyStrip, AClickedKeyIsShownAndEdited) {
    // In each entry the second number is the hue and the third the saturation. The middle key is
    // out of range on both, 200 and -140, so picking it must give 180 and -100.
    HostSeq host(newKeySeq({{0, 10, 20}, {5, 200, -140}, {9, 50, 60}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        const int x = keyX(d, 1);
        // A failed ASSERT returns from the script only; startScript then cancels the dialog and
        // the run still ends.
        ASSERT_GE(x, 0);
        clickStrip(d, x);
        // d.option() reads the current key, so the checks below would look at the wrong option if
        // this did not hold.
        ASSERT_EQ(d.context->currentKey, &d.workSeq().keys[1]) << "the host made the key current";
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "180");
        EXPECT_EQ(d.text(IDC_SAT_EDIT), "-100");
        EXPECT_EQ(d.sliderPosition(IDC_HUE_SLIDER), 180);
        EXPECT_EQ(d.sliderPosition(IDC_SAT_SLIDER), -100);
        EXPECT_EQ(d.option().hueShift, 180) << "written back into the working key";
        EXPECT_EQ(d.option().saturationShift, -100);
        for (int id : kRowControls)
            EXPECT_TRUE(IsWindowEnabled(d.item(id))) << "item " << id;

        // One value is changed by slider and the other by text, which covers both ways of editing.
        d.moveSlider(IDC_HUE_SLIDER, -90);
        d.focus(IDC_SAT_EDIT);
        d.setText(IDC_SAT_EDIT, "-45");
        // Moving the focus to OK makes the saturation box lose it. Both edits must be in the
        // working key by now, before OK is pressed.
        d.focus(IDOK);
        EXPECT_EQ(d.workSeq().keys[1].option->hueShift, -90);
        EXPECT_EQ(d.workSeq().keys[1].option->saturationShift, -45);
        EXPECT_EQ(d.workSeq().keys[0].option->hueShift, 10) << "the first key keeps its option";
        EXPECT_EQ(d.workSeq().keys[0].option->saturationShift, 20);
        d.command(IDOK, BN_CLICKED);
    });
    EXPECT_TRUE(run.scriptRan);
    EXPECT_EQ(run.result, 1);
    // The same numbers must now be in the host's own sequence, and the key that was not picked
    // keeps its hue.
    EXPECT_EQ(host.key(1).option->hueShift, -90);
    EXPECT_EQ(host.key(1).option->saturationShift, -45);
    EXPECT_EQ(host.key(0).option->hueShift, 10);
    EXPECT_TRUE(messageLog().texts.empty());
}

// A click between keys leaves no key current: the host tells the module
// with -1, and the rows are disabled until a key is picked again.
TEST(DialogKeyStrip, AClickBetweenKeysDisablesTheRows) {
    HostSeq host(newKeySeq({{0, 10, 20}, {50, 30, 40}, {100, 50, 60}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        const int first = keyX(d, 0), second = keyX(d, 1);
        // The gap must leave the midpoint out of reach of both keys. With the smallest gap
        // allowed, twice the pick distance plus 3, the midpoint is still at least the pick
        // distance plus 1 from either.
        ASSERT_GT(second - first, 2 * KEYSTRIP_PICK_DISTANCE + 2) << "the strip is too narrow to click between keys";
        d.focus(IDOK);
        // Limits the search below to the notifications that this click causes.
        const size_t mark = d.calls.size();
        clickStrip(d, (first + second) / 2);
        bool toldNoKey = false;
        for (const DialogCall& call : d.callsSince(mark, WM_COMMAND))
            if (LOWORD(call.wParam) == IDC_KEY_STRIP) {
                toldNoKey = reinterpret_cast<const KeySelection*>(call.lParam)->keyIndex == -1;
                EXPECT_EQ(call.result, FALSE);
            }
        EXPECT_TRUE(toldNoKey);
        for (int id : kRowControls)
            EXPECT_FALSE(IsWindowEnabled(d.item(id))) << "item " << id;

        // Picking the third key must enable the rows again and show that key's 50 and 60.
        clickStrip(d, keyX(d, 2));
        for (int id : kRowControls)
            EXPECT_TRUE(IsWindowEnabled(d.item(id))) << "item " << id;
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "50");
        EXPECT_EQ(d.text(IDC_SAT_EDIT), "60");
    });
    EXPECT_TRUE(run.scriptRan);
}

} // namespace
