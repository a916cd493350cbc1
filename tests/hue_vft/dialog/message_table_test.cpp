/*
 * Checks the module's dialog procedure message by message: what it returns, and which system calls
 * it makes for OK, Cancel, Help and a colour change. Most messages go directly to the procedure
 * through callModule, so the host takes no part; the tests for OK, Cancel and the Help button go
 * through the host's dialog and read the recorded calls. Arguments of system calls come from the
 * moduleCalls log, which runEditAction clears at the start of a run and leaves filled afterwards.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "core/abi/key_selection.h"
#include "edit_session.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_calls.h"

namespace {

// Recorded arguments are kept as uintptr_t, so handles and pointers are converted to that type
// before they are compared.
uintptr_t word(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// The result of every row of the message table, from the module's procedure
// called directly on the running dialog. The edit boxes hold valid values,
// so the focus notifications check without a message.
TEST(DialogMessages, EveryMessageGetsItsResult) {
    HostSeq host(newKeySeq({{0, 12, 34}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    // Same values as the first key, so the key strip rows of the table leave valid numbers in the
    // edit boxes for the rows that follow.
    HueOption shown = {};
    shown.hueShift = 12;
    shown.saturationShift = 34;
    KeySelection selection = {0, &shown, 0};
    const char* helpFile = "VFILTER.HLP >d";
    NMHDR notify = {};
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        const LPARAM hueSlider = reinterpret_cast<LPARAM>(d.item(IDC_HUE_SLIDER));
        notify.hwndFrom = d.item(IDC_HUE_SLIDER);
        notify.idFrom = IDC_HUE_SLIDER;
        // The table is built inside the script because some rows need control handles, which exist
        // only while the dialog is up.
        struct Row {
            const char* what;
            UINT message;
            WPARAM wParam;
            LPARAM lParam;
            INT_PTR result;
        };
        // The rows run in order on one dialog. TRUE is expected for the colour change, for focus
        // and change notifications of the edit boxes, and for WM_HSCROLL even without a sender.
        // Other edit codes such as EN_UPDATE, the key strip, Help and the messages left over give
        // FALSE.
        const Row rows[] = {
            {"WM_SYSCOLORCHANGE", WM_SYSCOLORCHANGE, 0, 0, TRUE},
            {"hue EN_SETFOCUS", WM_COMMAND, MAKEWPARAM(IDC_HUE_EDIT, EN_SETFOCUS), 0, TRUE},
            {"hue EN_KILLFOCUS", WM_COMMAND, MAKEWPARAM(IDC_HUE_EDIT, EN_KILLFOCUS), 0, TRUE},
            {"saturation EN_SETFOCUS", WM_COMMAND, MAKEWPARAM(IDC_SAT_EDIT, EN_SETFOCUS), 0, TRUE},
            {"saturation EN_KILLFOCUS", WM_COMMAND, MAKEWPARAM(IDC_SAT_EDIT, EN_KILLFOCUS), 0, TRUE},
            {"hue EN_CHANGE", WM_COMMAND, MAKEWPARAM(IDC_HUE_EDIT, EN_CHANGE), 0, TRUE},
            {"saturation EN_CHANGE", WM_COMMAND, MAKEWPARAM(IDC_SAT_EDIT, EN_CHANGE), 0, TRUE},
            {"hue EN_UPDATE", WM_COMMAND, MAKEWPARAM(IDC_HUE_EDIT, EN_UPDATE), 0, FALSE},
            {"saturation EN_MAXTEXT", WM_COMMAND, MAKEWPARAM(IDC_SAT_EDIT, EN_MAXTEXT), 0, FALSE},
            {"hue EN_ERRSPACE", WM_COMMAND, MAKEWPARAM(IDC_HUE_EDIT, EN_ERRSPACE), 0, FALSE},
            {"key strip", WM_COMMAND, MAKEWPARAM(IDC_KEY_STRIP, 0), reinterpret_cast<LPARAM>(&selection), FALSE},
            {"key strip, another code", WM_COMMAND, MAKEWPARAM(IDC_KEY_STRIP, 0x1234),
             reinterpret_cast<LPARAM>(&selection), FALSE},
            {"help", WM_COMMAND, MAKEWPARAM(IDC_HELP_BUTTON, BN_CLICKED), reinterpret_cast<LPARAM>(helpFile), FALSE},
            {"add key", WM_COMMAND, MAKEWPARAM(IDC_ADD_KEY, BN_CLICKED), 0, FALSE},
            {"hue trackbar as a command", WM_COMMAND, MAKEWPARAM(IDC_HUE_SLIDER, 0), 0, FALSE},
            {"up-down as a command", WM_COMMAND, MAKEWPARAM(IDC_HUE_UPDOWN, 0), 0, FALSE},
            {"WM_HSCROLL", WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), hueSlider, TRUE},
            {"WM_HSCROLL from no window", WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), 0, TRUE},
            {"WM_VSCROLL", WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), hueSlider, FALSE},
            {"WM_NOTIFY", WM_NOTIFY, IDC_HUE_SLIDER, reinterpret_cast<LPARAM>(&notify), FALSE},
            {"WM_TIMER", WM_TIMER, 1, 0, FALSE},
            {"WM_USER", WM_USER + 7, 1, 2, FALSE},
            {"WM_CLOSE", WM_CLOSE, 0, 0, FALSE},
        };
        for (const Row& row : rows)
            EXPECT_EQ(d.callModule(row.message, row.wParam, row.lParam), row.result) << row.what;
        // Must come before the OK below, which does end the dialog. It also shows that WM_CLOSE
        // alone does not make the module end it.
        EXPECT_EQ(moduleCalls().count("EndDialog"), 0u) << "no row but OK and Cancel ends the dialog";
        EXPECT_TRUE(messageLog().texts.empty());
        // Ends the dialog through the module, so startScript finds the recorded EndDialog and
        // sends no Cancel, which would make the action return 0.
        EXPECT_EQ(d.callModule(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d.item(IDOK))), TRUE);
    });
    EXPECT_TRUE(run.scriptRan);
    EXPECT_EQ(run.result, 1);
}

// OK and Cancel end the dialog with their identifiers, whatever the
// notification code; the edit action sees 1 and commits, or 2 and discards.
TEST(DialogMessages, OkAndCancelEndTheDialogWithTheirIdentifiers) {
    struct Case {
        int id;
        int code;
        int32_t result;
    };
    // The result is that of the edit action and not the identifier: Cancel passes 2 to EndDialog,
    // yet the action returns 0. Code 1 differs from BN_CLICKED, which is 0, and must make no
    // difference.
    const Case cases[] = {{IDOK, BN_CLICKED, 1}, {IDCANCEL, BN_CLICKED, 0}, {IDOK, 1, 1}, {IDCANCEL, 1, 0}};
    // Each case needs a dialog of its own, since the command ends it.
    for (const Case& c : cases) {
        HostSeq host(newKeySeq({{0, 12, 34}, {9, 10, 10}}));
        ASSERT_NE(host.seq, nullptr);
        HWND window = nullptr;
        const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
            // Kept outside the script, because the EndDialog arguments are compared after the
            // dialog has gone.
            window = d.window;
            d.command(c.id, c.code);
            const std::vector<DialogCall> commands = d.callsSince(0, WM_COMMAND);
            ASSERT_FALSE(commands.empty());
            // Calls are stored as they return, so the last WM_COMMAND in the list is the last one
            // to finish.
            EXPECT_EQ(commands.back().result, TRUE);
        });
        EXPECT_TRUE(run.scriptRan);
        EXPECT_EQ(run.result, c.result) << "id " << c.id;
        const std::vector<ModuleCall> ends = moduleCalls().named("EndDialog");
        // Exactly one: the module ended the dialog itself, and the cancelling step after the
        // script was not needed.
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].args, (std::vector<uintptr_t>{word(window), uintptr_t(c.id)}));
    }
}

// WM_SYSCOLORCHANGE goes on to the hue trackbar, then the saturation
// trackbar, with wParam and lParam 0.
struct ColorChangeLog {
    // Global because a window procedure gets no pointer to the test's data. The two original
    // procedures are kept for forwarding and for restoring.
    WNDPROC hueOriginal = nullptr, satOriginal = nullptr;
    HWND hue = nullptr, sat = nullptr;
    std::vector<std::pair<HWND, std::pair<WPARAM, LPARAM>>> received;
} colorLog;

LRESULT CALLBACK watchColorChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOLORCHANGE)
        colorLog.received.push_back({window, {wParam, lParam}});
    // A window that is not the hue trackbar is taken for the saturation trackbar, so this
    // procedure may be installed on those two only.
    WNDPROC original = window == colorLog.hue ? colorLog.hueOriginal : colorLog.satOriginal;
    return CallWindowProcA(original, window, message, wParam, lParam);
}

TEST(DialogMessages, SystemColourChangeReachesBothTrackbars) {
    HostSeq host(newKeySeq({{0, 12, 34}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        // Starts from an empty log. The handles are filled in before the procedures are replaced,
        // since watchColorChange uses them to pick the original to call.
        colorLog = ColorChangeLog{};
        colorLog.hue = d.item(IDC_HUE_SLIDER);
        colorLog.sat = d.item(IDC_SAT_SLIDER);
        colorLog.hueOriginal = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(colorLog.hue, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchColorChange)));
        colorLog.satOriginal = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(colorLog.sat, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchColorChange)));
        // The 5 and 6 are there to be dropped: the trackbars must receive 0 and 0, so a module
        // that passed its own parameters on would fail.
        EXPECT_EQ(d.callModule(WM_SYSCOLORCHANGE, 5, 6), TRUE);
        // Restored before the first ASSERT, which could otherwise leave the script with the
        // trackbars still redirected.
        SetWindowLongPtrA(colorLog.hue, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(colorLog.hueOriginal));
        SetWindowLongPtrA(colorLog.sat, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(colorLog.satOriginal));
        ASSERT_EQ(colorLog.received.size(), 2u);
        // The order of arrival is part of the check, hue first.
        EXPECT_EQ(colorLog.received[0].first, colorLog.hue);
        EXPECT_EQ(colorLog.received[1].first, colorLog.sat);
        for (const auto& r : colorLog.received)
            EXPECT_EQ(r.second, (std::pair<WPARAM, LPARAM>{0, 0}));
    });
    EXPECT_TRUE(run.scriptRan);
}

// Help opens the help file that the host hands over, at context 20.
TEST(DialogMessages, HelpOpensTheHostsHelpFileAtContext20) {
    HostSeq host(newKeySeq({{0, 12, 34}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const char* helpFile = "VFILTER.HLP >d";
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        EXPECT_EQ(d.callModule(WM_COMMAND, MAKEWPARAM(IDC_HELP_BUTTON, BN_CLICKED), reinterpret_cast<LPARAM>(helpFile)),
                  FALSE);
        const std::vector<ModuleCall> help = moduleCalls().named("WinHelpA");
        ASSERT_EQ(help.size(), 1u);
        // Compares the pointer and not just the text: the module must hand on the very string it
        // received, unchanged, with the dialog as the owner window.
        EXPECT_EQ(help[0].args, (std::vector<uintptr_t>{word(d.window), word(helpFile), HELP_CONTEXT, 20}));
        EXPECT_EQ(help[0].text, helpFile);
    });
    EXPECT_TRUE(run.scriptRan);
}

// The host's Help button: the host hands the module its help file's text,
// which the module opens at context 20.
TEST(DialogMessages, TheHelpButtonOpensHelpThroughTheHost) {
    HostSeq host(newKeySeq({{0, 12, 34}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        const size_t mark = d.calls.size();
        // BM_CLICK makes the button notify its parent as a mouse click would, and it is sent, so
        // Help has been handled when it returns.
        SendMessageA(d.item(IDC_HELP_BUTTON), BM_CLICK, 0, 0);
        // Points into d.calls, so it holds only while no further call is recorded; a new entry
        // could move the vector's storage.
        const DialogCall* help = nullptr;
        // The entry's index is worked out from its address. With a mark of 3, entries 0 to 2 are
        // skipped, and the last match wins.
        for (const DialogCall& call : d.calls)
            if (&call - d.calls.data() >= static_cast<ptrdiff_t>(mark) && call.message == WM_COMMAND &&
                LOWORD(call.wParam) == IDC_HELP_BUTTON)
                help = &call;
        // Stops the script here if the host sent nothing, as the pointer is read below.
        ASSERT_NE(help, nullptr) << "the host passes Help on";
        EXPECT_EQ(help->result, FALSE);
        const std::vector<ModuleCall> calls = moduleCalls().named("WinHelpA");
        ASSERT_EQ(calls.size(), 1u);
        // The lParam that the host sent must reach WinHelpA as the same pointer.
        EXPECT_EQ(calls[0].args, (std::vector<uintptr_t>{word(d.window), uintptr_t(help->lParam), HELP_CONTEXT, 20}));
        EXPECT_EQ(calls[0].text, reinterpret_cast<const char*>(help->lParam));
        // Only the file name is looked for, so the host's text may hold more around it.
        EXPECT_NE(calls[0].text.find("VFILTER.HLP"), std::string::npos) << calls[0].text;
    });
    EXPECT_TRUE(run.scriptRan);
}

} // namespace
