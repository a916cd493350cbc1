#include <gtest/gtest.h>

#include <windows.h>

#include "edit_session.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_calls.h"

namespace {

struct BoxCase {
    int edit, slider;
    int32_t HueOption::*field;
    const char* text;
    bool taken;
    int32_t value;
};

// A typed text is taken over, into the current key and its trackbar, only
// when it is a number within the row's range; anything else changes
// neither, and nothing is reported while typing.
TEST(DialogTypedValue, OnlyNumbersInRangeAreTakenOver) {
    int32_t HueOption::*const hue = &HueOption::hueShift;
    int32_t HueOption::*const sat = &HueOption::saturationShift;
    const BoxCase cases[] = {
        {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "-180", true, -180}, {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "180", true, 180},
        {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "0", true, 0},       {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "-7", true, -7},
        {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "-", false, 0},      {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "", false, 0},
        {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "abc", false, 0},    {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "181", false, 0},
        {IDC_HUE_EDIT, IDC_HUE_SLIDER, hue, "-181", false, 0},   {IDC_SAT_EDIT, IDC_SAT_SLIDER, sat, "100", true, 100},
        {IDC_SAT_EDIT, IDC_SAT_SLIDER, sat, "-100", true, -100}, {IDC_SAT_EDIT, IDC_SAT_SLIDER, sat, "101", false, 0},
        {IDC_SAT_EDIT, IDC_SAT_SLIDER, sat, "-101", false, 0},   {IDC_SAT_EDIT, IDC_SAT_SLIDER, sat, "-", false, 0},
    };
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        d.focus(IDOK); // no box holds the focus: nothing is checked meanwhile
        for (const BoxCase& c : cases) {
            const int otherEdit = c.edit == IDC_HUE_EDIT ? IDC_SAT_EDIT : IDC_HUE_EDIT;
            int32_t HueOption::*const other = c.field == hue ? sat : hue;
            d.setText(c.edit, "33");
            ASSERT_EQ(d.option().*c.field, 33);
            const int32_t otherBefore = d.option().*other;
            const std::string otherText = d.text(otherEdit);
            const size_t mark = d.calls.size();
            moduleCalls().clear();

            d.setText(c.edit, c.text);

            const int32_t expected = c.taken ? c.value : 33;
            EXPECT_EQ(d.option().*c.field, expected) << c.edit << " \"" << c.text << "\"";
            EXPECT_EQ(d.sliderPosition(c.slider), expected) << c.edit << " \"" << c.text << "\"";
            EXPECT_EQ(d.option().*other, otherBefore);
            EXPECT_EQ(d.text(c.edit), c.text) << "the box keeps what was typed";
            EXPECT_EQ(d.text(otherEdit), otherText);
            const std::vector<ModuleCall> moves = moduleCalls().named("SetSlider");
            if (c.taken) {
                ASSERT_EQ(moves.size(), 1u) << c.text;
                EXPECT_EQ(moves[0].args, (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(d.item(c.slider)), 0,
                                                                 uintptr_t(c.value), 0, 0}));
            } else {
                EXPECT_TRUE(moves.empty()) << c.text;
            }
            const std::vector<DialogCall> commands = d.callsSince(mark, WM_COMMAND);
            ASSERT_FALSE(commands.empty());
            EXPECT_EQ(commands.back().wParam, MAKEWPARAM(c.edit, EN_CHANGE));
            EXPECT_EQ(commands.back().result, TRUE);
            EXPECT_EQ(moduleCalls().count("vft32CloseTimer"), 0u) << "typing does not re-render the preview";
        }
    });
    EXPECT_TRUE(run.scriptRan);
    EXPECT_TRUE(messageLog().texts.empty()) << "typing reports nothing";
}

// Typing 1, 5, 0, 0 stores 1, 15 and 150; leaving the box with 1500 in it
// shows the hue message and puts 150 back, with the focus in the box.
TEST(DialogTypedValue, TypingPastTheRangeIsReportedOnLeaving) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        ASSERT_EQ(GetFocus(), d.item(IDC_HUE_EDIT));
        d.setText(IDC_HUE_EDIT, "");
        std::vector<int32_t> stored, positions;
        for (const char* key : {"1", "5", "0", "0"}) {
            d.typeChars(IDC_HUE_EDIT, key);
            stored.push_back(d.option().hueShift);
            positions.push_back(d.sliderPosition(IDC_HUE_SLIDER));
        }
        EXPECT_EQ(stored, (std::vector<int32_t>{1, 15, 150, 150}));
        EXPECT_EQ(positions, (std::vector<int32_t>{1, 15, 150, 150}));
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "1500");
        EXPECT_TRUE(messageLog().texts.empty());

        d.focus(IDC_SAT_EDIT);

        ASSERT_EQ(messageLog().texts.size(), 1u);
        EXPECT_EQ(messageLog().texts[0], hueRangeMessage());
        EXPECT_EQ(messageLog().arguments, (std::vector<int32_t>{1, 0, 0}));
        EXPECT_EQ(d.text(IDC_HUE_EDIT), "150");
        EXPECT_EQ(d.option().hueShift, 150);
        EXPECT_EQ(GetFocus(), d.item(IDC_HUE_EDIT)) << "the focus goes back to the box";
    });
    EXPECT_TRUE(run.scriptRan);
    EXPECT_EQ(messageLog().texts.size(), 1u);
}

} // namespace
