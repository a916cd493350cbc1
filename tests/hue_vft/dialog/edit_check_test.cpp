#include <gtest/gtest.h>

#include <windows.h>

#include "edit_session.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_calls.h"

namespace {

uintptr_t word(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

struct CheckCase {
    int edit;
    const char* text;
    bool passes;
};

// Leaving a box checks it: numbers within the range pass; anything else
// shows the box's message, puts the stored value back and returns the focus.
TEST(DialogEditCheck, LeavingABoxChecksIt) {
    const CheckCase cases[] = {
        {IDC_HUE_EDIT, "180", true},  {IDC_HUE_EDIT, "-180", true},  {IDC_HUE_EDIT, "0", true},
        {IDC_HUE_EDIT, "181", false}, {IDC_HUE_EDIT, "-181", false}, {IDC_HUE_EDIT, "abc", false},
        {IDC_HUE_EDIT, "", false},    {IDC_HUE_EDIT, "-", false},    {IDC_SAT_EDIT, "100", true},
        {IDC_SAT_EDIT, "-100", true}, {IDC_SAT_EDIT, "101", false},  {IDC_SAT_EDIT, "-101", false},
        {IDC_SAT_EDIT, "x1", false},
    };
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        for (const CheckCase& c : cases) {
            d.focus(c.edit);
            d.setText(c.edit, "33");
            d.setText(c.edit, c.text);
            messageLog() = MessageLog{};

            d.focus(IDOK);

            if (c.passes) {
                EXPECT_TRUE(messageLog().texts.empty()) << c.edit << " \"" << c.text << "\"";
                EXPECT_EQ(d.text(c.edit), c.text);
                EXPECT_EQ(GetFocus(), d.item(IDOK));
            } else {
                ASSERT_EQ(messageLog().texts.size(), 1u) << c.edit << " \"" << c.text << "\"";
                EXPECT_EQ(messageLog().texts[0], c.edit == IDC_HUE_EDIT ? hueRangeMessage() : satRangeMessage());
                EXPECT_EQ(messageLog().arguments, (std::vector<int32_t>{1, 0, 0}));
                EXPECT_EQ(d.text(c.edit), "33") << "the stored value is back";
                EXPECT_EQ(GetFocus(), d.item(c.edit)) << "the focus is back";
            }
            const int32_t stored = c.edit == IDC_HUE_EDIT ? d.option().hueShift : d.option().saturationShift;
            EXPECT_EQ(stored, c.passes ? atoi(c.text) : 33) << "a failed check changes no option";
        }
    });
    EXPECT_TRUE(run.scriptRan);
}

// While a box keeps the focus, the edit timer checks it: a lone minus sign
// is reported and reset even while the user is still typing; the next ticks
// find the stored value and pass silently.
TEST(DialogEditCheck, TheTimerChecksWhileTheBoxKeepsTheFocus) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        ASSERT_EQ(GetFocus(), d.item(IDC_HUE_EDIT));
        d.setText(IDC_HUE_EDIT, "33");
        d.setText(IDC_HUE_EDIT, "-");
        ASSERT_TRUE(d.pumpUntil([] { return !messageLog().texts.empty(); }, 6000)) << "no tick of the edit timer";
        EXPECT_GE(d.editTimerTicks, 1) << "the timer is the dialog's, with the context as its identifier";
        ASSERT_EQ(messageLog().texts.size(), 1u);
        EXPECT_EQ(messageLog().texts[0], hueRangeMessage());
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "33");
        EXPECT_EQ(GetFocus(), d.item(IDC_HUE_EDIT));
        EXPECT_EQ(d.option().hueShift, 33);

        d.tickEditTimer();
        d.tickEditTimer();
        EXPECT_EQ(messageLog().texts.size(), 1u) << "later ticks pass silently";
        EXPECT_EQ(moduleCalls().count("KillTimer"), 0u) << "the timer keeps running";
    });
    EXPECT_TRUE(run.scriptRan);
}

// The saturation box is checked with its own range and message.
TEST(DialogEditCheck, TheTimerChecksTheSaturationBox) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        d.focus(IDC_SAT_EDIT);
        d.setText(IDC_SAT_EDIT, "100");
        d.tickEditTimer();
        EXPECT_TRUE(messageLog().texts.empty()) << "100 passes";
        d.setText(IDC_SAT_EDIT, "101");
        d.tickEditTimer();
        ASSERT_EQ(messageLog().texts.size(), 1u);
        EXPECT_EQ(messageLog().texts[0], satRangeMessage());
        EXPECT_EQ(d.text(IDC_SAT_EDIT), "100");
        EXPECT_EQ(GetFocus(), d.item(IDC_SAT_EDIT));
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "10") << "the hue box is not touched";
    });
    EXPECT_TRUE(run.scriptRan);
}

// The timer starts when a box gains the focus (restarting when it runs),
// stops when a box loses it, and is the dialog's, with the context's address
// as its identifier.
TEST(DialogEditCheck, TheTimerFollowsTheFocus) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        const uintptr_t dialog = word(d.window);
        const uintptr_t context = word(d.context);
        const std::vector<std::string> timerCalls = {"KillTimer", "SetTimer"};

        moduleCalls().clear();
        d.focus(IDC_SAT_EDIT); // from the hue box
        EXPECT_EQ(moduleCalls().sequence(timerCalls), timerCalls);
        ASSERT_EQ(moduleCalls().count("SetTimer"), 1u);
        EXPECT_EQ(moduleCalls().named("KillTimer")[0].args, (std::vector<uintptr_t>{dialog, context}));
        const ModuleCall set = moduleCalls().named("SetTimer")[0];
        EXPECT_EQ(set.args[0], dialog);
        EXPECT_EQ(set.args[1], context);
        EXPECT_EQ(set.args[2], 2500u);
        EXPECT_EQ(set.args[3], word(reinterpret_cast<void*>(lastEditTimerProc())));

        moduleCalls().clear();
        EXPECT_EQ(d.callModule(WM_COMMAND, MAKEWPARAM(IDC_SAT_EDIT, EN_SETFOCUS), 0), TRUE);
        EXPECT_EQ(moduleCalls().sequence(timerCalls), timerCalls) << "a running timer starts again";

        moduleCalls().clear();
        d.focus(IDOK);
        EXPECT_EQ(moduleCalls().sequence(timerCalls), (std::vector<std::string>{"KillTimer"}));

        moduleCalls().clear();
        EXPECT_EQ(d.callModule(WM_COMMAND, MAKEWPARAM(IDC_SAT_EDIT, EN_KILLFOCUS), 0), TRUE);
        EXPECT_TRUE(moduleCalls().sequence(timerCalls).empty()) << "no timer runs, none is stopped";
    });
    EXPECT_TRUE(run.scriptRan);
}

// A timer that cannot be started leaves the box checked when it loses the focus.
TEST(DialogEditCheck, WithoutATimerLeavingStillChecks) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        d.focus(IDOK);
        failModuleSetTimer = true;
        moduleCalls().clear();
        d.focus(IDC_HUE_EDIT);
        EXPECT_EQ(moduleCalls().count("SetTimer"), 1u);
        d.setText(IDC_HUE_EDIT, "-");
        d.focus(IDOK);
        failModuleSetTimer = false;
        EXPECT_EQ(moduleCalls().count("KillTimer"), 0u) << "no timer was running";
        ASSERT_EQ(messageLog().texts.size(), 1u);
        EXPECT_EQ(messageLog().texts[0], hueRangeMessage());
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "10");
    });
    EXPECT_TRUE(run.scriptRan);
}

// After Cancel a box that loses the focus is not checked; after OK it is,
// and the edit action commits the last valid value.
TEST(DialogEditCheck, LeavingIsCheckedAfterOkButNotAfterCancel) {
    struct Case {
        int id;
        size_t messages;
        int32_t result;
    };
    const Case cases[] = {{IDCANCEL, 0, 0}, {IDOK, 1, 1}};
    for (const Case& c : cases) {
        HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
        ASSERT_NE(host.seq, nullptr);
        size_t killFocusCalls = 0;
        const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
            ASSERT_EQ(GetFocus(), d.item(IDC_HUE_EDIT));
            d.setText(IDC_HUE_EDIT, "33");
            d.setText(IDC_HUE_EDIT, "999");
            const size_t mark = d.calls.size();
            d.command(c.id, BN_CLICKED);
            // The ending dialog takes the focus from the box; should it not, move it.
            if (GetFocus() == d.item(IDC_HUE_EDIT))
                d.focus(IDOK);
            for (const DialogCall& call : d.callsSince(mark, WM_COMMAND))
                if (call.wParam == MAKEWPARAM(IDC_HUE_EDIT, EN_KILLFOCUS)) {
                    ++killFocusCalls;
                    EXPECT_EQ(call.result, TRUE);
                }
        });
        EXPECT_TRUE(run.scriptRan);
        EXPECT_GE(killFocusCalls, 1u) << "the box lost the focus after " << c.id;
        EXPECT_EQ(messageLog().texts.size(), c.messages) << "after " << c.id;
        if (c.messages != 0) {
            EXPECT_EQ(messageLog().texts[0], hueRangeMessage());
        }
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(host.key(0).option->hueShift, c.id == IDOK ? 33 : 10);
    }
}

// A tick that comes while the message of a failed check is still shown does
// not check again: a modal message would otherwise pile up a new one every
// 2.5 seconds.
TEST(DialogEditCheck, TicksDuringTheMessageDoNotStackMessages) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    EditRunOptions options;
    options.onMessage = [](DialogUnderTest& d, const char*) {
        if (messageLog().texts.size() != 1)
            return; // a stacked message: counted, not stacked further
        d.tickEditTimer();
        d.tickEditTimer();
    };
    const EditRun run = runEditAction(
        host.seq,
        [&](DialogUnderTest& d) {
            d.setText(IDC_HUE_EDIT, "33");
            d.setText(IDC_HUE_EDIT, "-");
            d.tickEditTimer();
            EXPECT_EQ(messageLog().texts.size(), 1u);
            EXPECT_EQ(d.text(IDC_HUE_EDIT), "33");
            // The guard ends with the message: the next failure is reported again.
            d.setText(IDC_HUE_EDIT, "abc");
            d.tickEditTimer();
            EXPECT_EQ(messageLog().texts.size(), 2u);
            EXPECT_EQ(d.text(IDC_HUE_EDIT), "33");
        },
        options);
    EXPECT_TRUE(run.scriptRan);
    EXPECT_EQ(run.deepestMessage, 1);
}

// The same with a message procedure that runs its own message loop for
// longer than the timer's period, as a modal message box does.
TEST(DialogEditCheck, RealTicksDuringAModalMessageDoNotStackMessages) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    int ticksDuringMessage = 0;
    EditRunOptions options;
    options.onMessage = [&](DialogUnderTest& d, const char*) {
        if (messageLog().texts.size() != 1)
            return;
        const int before = d.editTimerTicks;
        d.pump(3000);
        ticksDuringMessage += d.editTimerTicks - before;
    };
    const EditRun run = runEditAction(
        host.seq,
        [&](DialogUnderTest& d) {
            d.setText(IDC_HUE_EDIT, "33");
            d.setText(IDC_HUE_EDIT, "-");
            d.tickEditTimer();
            EXPECT_EQ(d.text(IDC_HUE_EDIT), "33");
        },
        options);
    EXPECT_TRUE(run.scriptRan);
    EXPECT_GE(ticksDuringMessage, 1) << "the timer ticked while the message was up";
    EXPECT_EQ(messageLog().texts.size(), 1u);
    EXPECT_EQ(run.deepestMessage, 1);
}

// A message that takes the focus, as a message box does, makes the box lose
// it while the check's message is up; that is not checked again, and the box
// gets its value, the focus and its timer back afterwards.
TEST(DialogEditCheck, AMessageThatTakesTheFocusIsNotDoubled) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    EditRunOptions options;
    options.onMessage = [](DialogUnderTest& d, const char*) { d.focus(IDOK); };
    const EditRun run = runEditAction(
        host.seq,
        [&](DialogUnderTest& d) {
            d.setText(IDC_HUE_EDIT, "33");
            d.setText(IDC_HUE_EDIT, "-");
            moduleCalls().clear();
            d.tickEditTimer();
            EXPECT_EQ(messageLog().texts.size(), 1u);
            EXPECT_EQ(d.text(IDC_HUE_EDIT), "33");
            EXPECT_EQ(GetFocus(), d.item(IDC_HUE_EDIT));
            EXPECT_EQ(moduleCalls().sequence({"KillTimer", "SetTimer"}),
                      (std::vector<std::string>{"KillTimer", "SetTimer"}))
                << "stopped when the box lost the focus, started when it got it back";
        },
        options);
    EXPECT_TRUE(run.scriptRan);
    EXPECT_EQ(run.deepestMessage, 1);
}

} // namespace
