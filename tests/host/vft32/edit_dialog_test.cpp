// The settings dialog end to end: vfAction(ACTION_EDIT) of hue.vft on a
// sequence made by our library, run by our PreviewDlgProc with the module's
// own dialog procedure behind it, driven as a user drives it.
#include <gtest/gtest.h>

#include <string>

#include "core/abi/module_imports.h"
#include "core/abi/vft32_host.h"
#include "host/vft32/controls.h"
#include "hue_vft/dialog/resource_ids.h"
#include "preview_driver.h"

namespace {

// The sequence is the library's own, as a host holds it before the first edit.
class EditDialog : public ThreeKeyDialogTest {
protected:
    // ASSERT in the base SetUp only leaves that function, so the wrapper is needed to stop here
    // too and not go on with a half-made fixture. The request is built last because it is made
    // from the finished sequence.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ThreeKeyDialogTest::SetUp());
        seq = newKeySeq(kThreeKeys);
        ASSERT_NE(seq, nullptr);
        request = editRequest(seq);
    }
    // The script runs while the dialog is open, and the call returns the action's own result once
    // the script has ended the dialog. What the script caused stays in the fixture's session, so a
    // test can examine it afterwards.
    int32_t edit(const DialogScript& script) { return runEditAction(request, script, &session); }

    ActionRequest request = {};
};

// Both runs use the same request on the same sequence, so the second also shows that an edit can
// follow a committed one. It gets a session of its own to keep the two records apart.
TEST_F(EditDialog, OkReturnsOneAndCancelZero) {
    EXPECT_EQ(edit([](DialogSession& s) { s.end(IDOK); }), 1);
    EXPECT_EQ(seq->count, 3);
    DialogSession again;
    EXPECT_EQ(runEditAction(
                  request, [](DialogSession& s) { s.end(IDCANCEL); }, &again),
              0);
    EXPECT_EQ(seq->count, 3);
}

TEST_F(EditDialog, TheModuleFindsTheHostFieldsFilledAtItsFirstTrackbarMessage) {
    // Marks where the script's own messages begin; those passed while the dialog was opening lie
    // before it.
    size_t mark = 0;
    const int32_t result = edit([&](DialogSession& s) {
        mark = s.passed.size();
        s.keyDown(IDC_HUE_SLIDER, VK_RIGHT); // one line step, 36, from -10
        s.end(IDOK);
    });
    ASSERT_EQ(result, 1);
    ASSERT_FALSE(session.passed.empty());
    EXPECT_EQ(session.passed.front().message, static_cast<UINT>(WM_INITDIALOG));
    EXPECT_NE(session.passed.front().jobRowTables, nullptr);
    const auto scrolls = session.since(mark, WM_HSCROLL);
    // A fatal check, because front() on an empty vector is undefined.
    ASSERT_FALSE(scrolls.empty());
    EXPECT_NE(scrolls.front().previewWindow, nullptr);
    EXPECT_NE(scrolls.front().jobOption, nullptr);
    EXPECT_NE(scrolls.front().jobRowTables, nullptr);
    EXPECT_EQ(scrolls.front().previewTime, 0u);
    // The module edited the first key of the working copy, which OK committed.
    EXPECT_EQ(seq->keys[0].option->hueShift, 26);
    // The neighbouring key keeps its 0, so the step went to the selected key alone.
    EXPECT_EQ(seq->keys[1].option->hueShift, 0);
}

TEST_F(EditDialog, MoverMovesThePreviewTimeTheModuleRendersAt) {
    // Each start value would fail its expectation below, so a script that never ran cannot pass
    // for one that did.
    uint32_t atEnd = 1, atStart = 1, inMiddle = 0;
    std::string endCode;
    edit([&](DialogSession& s) {
        s.click(IDC_POSITION_MOVER, s.moverRight(), 5);
        atEnd = s.context->previewTime;
        endCode = s.text(IDC_PREVIEW_TIME);
        s.click(IDC_POSITION_MOVER, 0, 5);
        atStart = s.context->previewTime;
        s.click(IDC_POSITION_MOVER, s.moverRight() / 2, 5);
        inMiddle = s.context->previewTime;
        s.end(IDCANCEL);
    });
    // Time 30 at thirty frames a second is one second and no frames, hence 00:00:01:00.
    EXPECT_EQ(atEnd, 30u);
    EXPECT_EQ(endCode, "00:00:01:00");
    EXPECT_EQ(atStart, 0u);
    // Only bounds are checked, because the exact time under the middle depends on the mover's
    // width in pixels and on rounding.
    EXPECT_GT(inMiddle, 0u);
    EXPECT_LT(inMiddle, 30u);
}

TEST_F(EditDialog, KeyStripChoosesTheKeyTheTrackbarsEdit) {
    // Both flags start at the value the test rejects.
    bool rowsOffAway = true, rowsOnAgain = false;
    size_t mark = 0;
    const int32_t result = edit([&](DialogSession& s) {
        mark = s.passed.size();
        s.click(IDC_KEY_STRIP, s.keyX(1), 8);
        s.keyDown(IDC_SAT_SLIDER, VK_LEFT); // one line step, 20, from 0
        // Halfway between two keys the click hits neither: the selection becomes -1 and the rows
        // are disabled.
        s.click(IDC_KEY_STRIP, (s.keyX(1) + s.keyX(2)) / 2, 8);
        // Joined by "or", so that one control left enabled is enough to fail; the check after the
        // next click uses "and", so that both must be back.
        rowsOffAway = IsWindowEnabled(s.item(IDC_HUE_SLIDER)) || IsWindowEnabled(s.item(IDC_SAT_EDIT));
        s.click(IDC_KEY_STRIP, s.keyX(2), 8);
        rowsOnAgain = IsWindowEnabled(s.item(IDC_HUE_SLIDER)) && IsWindowEnabled(s.item(IDC_SAT_EDIT));
        s.end(IDOK);
    });
    ASSERT_EQ(result, 1);
    const auto picks = session.commandsSince(mark, IDC_KEY_STRIP);
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[0].selection.keyIndex, 1);
    EXPECT_EQ(picks[1].selection.keyIndex, -1);
    EXPECT_EQ(picks[2].selection.keyIndex, 2);
    EXPECT_FALSE(rowsOffAway);
    EXPECT_TRUE(rowsOnAgain);
    // 0 less one step of 20. The outer keys keep -10 and 10, so neither later click carried the
    // edit over to another key.
    EXPECT_EQ(seq->keys[1].option->saturationShift, -20);
    EXPECT_EQ(seq->keys[0].option->saturationShift, -10);
    EXPECT_EQ(seq->keys[2].option->saturationShift, 10);
}

TEST_F(EditDialog, AddThenOkCommitsTheNewKey) {
    uint32_t addedAt = 0;
    const int32_t result = edit([&](DialogSession& s) {
        // Three quarters of the way is about time 22 of 30, which puts the new key after the one
        // at index 1 and before the last.
        s.click(IDC_POSITION_MOVER, s.moverRight() * 3 / 4, 5);
        addedAt = s.context->previewTime;
        s.clickButton(IDC_ADD_KEY);
        s.keyDown(IDC_HUE_SLIDER, VK_RIGHT); // edits the new key
        s.end(IDOK);
    });
    ASSERT_EQ(result, 1);
    ASSERT_GT(addedAt, 15u);
    ASSERT_LT(addedAt, 30u);
    // Fatal, since keys[3] is read below.
    ASSERT_EQ(seq->count, 4);
    EXPECT_EQ(seq->keys[2].time, addedAt);
    EXPECT_LT(seq->keys[1].time, seq->keys[2].time);
    EXPECT_LT(seq->keys[2].time, seq->keys[3].time);
    // Interpolated between 0 and 10, then one step of 36 up.
    EXPECT_GT(seq->keys[2].option->hueShift, 36);
    EXPECT_LT(seq->keys[2].option->hueShift, 46);
    // Saturation was not stepped, so it shows the bare interpolation between 0 and 10: about 5 at
    // time 22.
    EXPECT_GT(seq->keys[2].option->saturationShift, 0);
    EXPECT_LT(seq->keys[2].option->saturationShift, 10);
}

TEST_F(EditDialog, CancelAfterAddLeavesTheHostsSequenceAsItWas) {
    // Kept to show that cancelling leaves the very same key array in place, not an equal copy of
    // it.
    const Key* keysBefore = seq->keys;
    const int32_t result = edit([&](DialogSession& s) {
        s.click(IDC_POSITION_MOVER, s.moverRight() / 4, 5);
        s.clickButton(IDC_ADD_KEY);
        // Without this check the test would prove little: had the button added nothing, the count
        // of 3 after the cancel would hold anyway.
        EXPECT_EQ(s.workSeq().count, 4);
        s.end(IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seq->count, 3);
    EXPECT_EQ(seq->keys, keysBefore);
    EXPECT_EQ(seq->keys[1].option->hueShift, 0);
}

} // namespace
