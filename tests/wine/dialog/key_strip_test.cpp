/*
 * Drives the settings dialog through key strip notifications and checks what the rows show and
 * where edits go. Both tests make a host sequence and pass runEditAction a script that works on
 * the open dialog; expectations on the run and the host's sequence follow once it has closed. The
 * first test looks at enabling, display and clamping, the second at edits after the current key
 * has changed.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "dialog/key_selection.h"
#include "dialog/resource_ids.h"
#include "edit_session.h"
#include "host_fixture.h"
#include "module_calls.h"

namespace {

// The order matters: the recorded EnableWindow calls are compared with it index by index.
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
    const Case cases[] = {
        {-1, shifts(200, -150), 180, -100},
        {1, shifts(-5, 7), -5, 7},
        {-1, shifts(-30, 40), -30, 40},
        {0, shifts(-181, 101), -180, 100},
    };
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 30, 40}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        // Focus sits outside the rows, so none of the controls being disabled holds it.
        d.focus(IDOK);
        // Copied for each round because the module writes the clamped shifts back through
        // `option`: {200, -150} becomes {180, -100}.
        for (Case c : cases) {
            KeySelection selection = {0xDEADBEEF, &c.option, c.keyIndex};
            const HueOption currentBefore = d.option();
            // Calls recorded while the dialog opened or in the previous round would spoil the
            // count below.
            moduleCalls().clear();

            EXPECT_EQ(d.callModule(WM_COMMAND, MAKEWPARAM(IDC_KEY_STRIP, 1), reinterpret_cast<LPARAM>(&selection)),
                      FALSE);

            const BOOL enabled = c.keyIndex != -1;
            std::vector<ModuleCall> expected;
            for (int id : kRowControls) {
                EXPECT_EQ(IsWindowEnabled(d.item(id)), enabled) << "item " << id << ", key " << c.keyIndex;
                expected.push_back(ModuleCall{"EnableWindow", {reinterpret_cast<uintptr_t>(d.item(id)),
                                                               uintptr_t(enabled)}, ""});
            }
            const std::vector<ModuleCall> enables = moduleCalls().named("EnableWindow");
            // Stops here on a different count, because the loop below indexes both lists together.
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
    // Without this, a dialog that never opened would pass, as no expectation in the script would
    // have run.
    EXPECT_TRUE(run.scriptRan);
    EXPECT_TRUE(messageLog().texts.empty());
}

// After the host made another key current, the rows edit that key.
TEST(DialogKeyStrip, EditsGoToTheKeyTheHostMadeCurrent) {
    HostSeq host(newKeySeq({{0, 10, 20}, {5, 30, 40}, {9, 50, 60}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        Key* second = &d.workSeq().keys[1];
        // The current key is changed before the notification is sent, and later edits are expected
        // to reach this key rather than the one the dialog started with.
        d.context->currentKey = second;
        KeySelection selection = {0, second->option, 1};
        d.callModule(WM_COMMAND, MAKEWPARAM(IDC_KEY_STRIP, 0), reinterpret_cast<LPARAM>(&selection));
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "30");
        EXPECT_EQ(d.text(IDC_SAT_EDIT), "40");
        // One shift is changed through the slider and the other through the edit field, so both
        // ways in are covered.
        d.moveSlider(IDC_HUE_SLIDER, -90);
        d.setText(IDC_SAT_EDIT, "-45");
        EXPECT_EQ(second->option->hueShift, -90);
        EXPECT_EQ(second->option->saturationShift, -45);
        EXPECT_EQ(d.workSeq().keys[0].option->hueShift, 10) << "the first key keeps its option";
        EXPECT_EQ(d.workSeq().keys[0].option->saturationShift, 20);
        d.command(IDOK, BN_CLICKED);
    });
    EXPECT_TRUE(run.scriptRan);
    EXPECT_EQ(run.result, 1);
    // After OK the host's own sequence is expected to hold the edits made in the work sequence,
    // with the first key's hue unchanged.
    EXPECT_EQ(host.key(1).option->hueShift, -90);
    EXPECT_EQ(host.key(1).option->saturationShift, -45);
    EXPECT_EQ(host.key(0).option->hueShift, 10);
}

} // namespace
