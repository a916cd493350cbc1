#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "core/filter/row_filter.h"
#include "edit_session.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_calls.h"

namespace {

constexpr uint8_t kKeyReserved = 0x5A;
constexpr uint8_t kSentinel = 0xEE;

int32_t rowsOf(const FrameJob& job) {
    return job.height < 0 ? -job.height : job.height;
}

size_t strideOf(const FrameJob& job) {
    return (size_t(job.bytesPerPixel) * size_t(job.width) + 3) & ~size_t(3);
}

std::vector<uint8_t> previewPixels(const FrameJob& job) {
    return std::vector<uint8_t>(job.dst, job.dst + strideOf(job) * rowsOf(job));
}

// The preview as the pixel model renders the preview job's source with the
// preview job's option.
std::vector<uint8_t> modelPreview(const FrameJob& job) {
    std::vector<uint8_t> out = previewPixels(job);
    const size_t stride = strideOf(job);
    for (int32_t r = 0; r < rowsOf(job); ++r)
        filterRowScalar(job.src + r * stride, out.data() + r * stride, job.width, job.bytesPerPixel,
                        pixelShiftFromOption(*job.option), ChannelOrder::Bgr);
    return out;
}

void fillPreviewOption(DialogUnderTest& d) {
    std::memset(d.context->previewJob.option, kSentinel, sizeof(HueOption));
}

void spoilPreviewPixels(DialogUnderTest& d) {
    const FrameJob& job = d.context->previewJob;
    std::memset(job.dst, 0x11, strideOf(job) * rowsOf(job));
}

struct RowCase {
    const char* name;
    int slider, edit;
    int32_t HueOption::*field;
    int32_t HueOption::*other;
    int32_t value;
};

const RowCase kRows[] = {
    {"hue", IDC_HUE_SLIDER, IDC_HUE_EDIT, &HueOption::hueShift, &HueOption::saturationShift, -77},
    {"saturation", IDC_SAT_SLIDER, IDC_SAT_EDIT, &HueOption::saturationShift, &HueOption::hueShift, 55},
};

// A trackbar move stores the position in the current key, writes it into
// the row's edit box (whose EN_CHANGE then changes nothing), and re-renders
// the preview with the option at the preview time, the preview timer
// stopped meanwhile.
TEST(DialogTrackbar, MoveStoresShowsAndRendersThePreview) {
    for (const RowCase& row : kRows) {
        HostSeq host(newKeySeq({{0, -60, -50}, {5, 0, 0}, {9, 90, 100}}));
        ASSERT_NE(host.seq, nullptr);
        const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
            d.context->previewTime = 0; // the first key's own time: the preview shows its option
            fillPreviewOption(d);
            spoilPreviewPixels(d);
            const int32_t otherBefore = d.option().*row.other;
            const size_t mark = d.calls.size();
            moduleCalls().clear();

            d.moveSlider(row.slider, row.value);

            EXPECT_EQ(d.option().*row.field, row.value) << row.name;
            EXPECT_EQ(d.option().*row.other, otherBefore) << row.name;
            EXPECT_EQ(d.text(row.edit), decimal(row.value)) << row.name;
            EXPECT_EQ(d.sliderPosition(row.slider), row.value) << row.name;

            bool echoed = false;
            for (const DialogCall& call : d.callsSince(mark, WM_COMMAND)) {
                if (HIWORD(call.wParam) != EN_CHANGE)
                    continue;
                EXPECT_GE(call.depth, 1) << row.name << ": an EN_CHANGE from the module's own write";
                EXPECT_EQ(call.result, FALSE) << row.name;
                echoed = echoed || LOWORD(call.wParam) == row.edit;
            }
            EXPECT_TRUE(echoed) << row.name << ": the edit box was written";
            const std::vector<DialogCall> scrolls = d.callsSince(mark, WM_HSCROLL);
            ASSERT_EQ(scrolls.size(), 1u);
            EXPECT_EQ(scrolls[0].result, TRUE);

            EXPECT_EQ(moduleCalls().sequence({"vft32CloseTimer", "vft32OpenTimer", "SetSlider", "SetUpDownAttr"}),
                      (std::vector<std::string>{"vft32CloseTimer", "vft32OpenTimer"}))
                << row.name << ": the preview timer is stopped around the move, the trackbar is not moved again";
            const std::vector<ModuleCall> opens = moduleCalls().named("vft32OpenTimer");
            ASSERT_EQ(opens.size(), 1u);
            EXPECT_EQ(opens[0].args[0], reinterpret_cast<uintptr_t>(d.context));

            const HueOption& preview = *d.context->previewJob.option;
            EXPECT_EQ(std::memcmp(&preview, &d.option(), sizeof preview), 0)
                << row.name << ": the preview shows the moved key at its own time";
            EXPECT_EQ(previewPixels(d.context->previewJob), modelPreview(d.context->previewJob))
                << row.name << ": the preview picture is rendered with the preview option";
        });
        EXPECT_TRUE(run.scriptRan);
        EXPECT_TRUE(messageLog().texts.empty());
    }
}

// The preview's option comes from the key pair around the preview time:
// keys at 0, 5 and 9 (end time 9). At a key's own time the pair's key is
// copied whole; between keys only the two shifts are written.
TEST(DialogTrackbar, PreviewUsesTheKeyPairAroundThePreviewTime) {
    struct Case {
        uint32_t time;
        int32_t hue, sat;
        bool wholeCopy; // the reserved bytes come from the key
    };
    const Case cases[] = {
        {0, -60, -50, true},   // keys 0 and 5, at the first key's time
        {2, -36, -30, false},  // keys 0 and 5
        {5, 0, 0, true},       // keys 5 and 9
        {7, 45, 50, false},    // keys 5 and 9
        {9, 90, 100, true},    // keys 5 and 9, at the end key
        {12, 158, 175, false}, // keys 5 and 9, extrapolated
    };
    HostSeq host(newKeySeq({{0, -60, -50}, {5, 0, 0}, {9, 90, 100}}, kKeyReserved));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        for (const Case& c : cases) {
            d.context->previewTime = c.time;
            fillPreviewOption(d);
            spoilPreviewPixels(d);
            EXPECT_EQ(d.callModule(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), 0), TRUE);
            const HueOption& preview = *d.context->previewJob.option;
            EXPECT_EQ(preview.hueShift, c.hue) << "time " << c.time;
            EXPECT_EQ(preview.saturationShift, c.sat) << "time " << c.time;
            const uint8_t reserved = c.wholeCopy ? kKeyReserved : kSentinel;
            for (uint8_t b : preview.reserved)
                ASSERT_EQ(b, reserved) << "time " << c.time;
            EXPECT_EQ(previewPixels(d.context->previewJob), modelPreview(d.context->previewJob)) << c.time;
        }
        EXPECT_EQ(d.option().hueShift, -60) << "no option changes";
        EXPECT_EQ(d.option().saturationShift, -50);
    });
    EXPECT_TRUE(run.scriptRan);
}

// When the walk stops at the sequence's first key there is no key before it:
// the preview takes a whole copy of that key's option.
TEST(DialogTrackbar, FirstKeyFoundIsCopiedWhole) {
    struct Case {
        const char* name;
        std::vector<KeySpec> keys;
        uint32_t time;
    };
    const Case cases[] = {
        {"a first key later than the preview time", {{3, 11, 22}, {9, 33, 44}}, 1},
        {"a first key at the end time", {{0, 11, 22}, {0, 33, 44}}, 4},
        {"a sequence of one key", {{0, 11, 22}}, 7},
    };
    for (const Case& c : cases) {
        HostSeq host(newKeySeq(c.keys, kKeyReserved));
        ASSERT_NE(host.seq, nullptr) << c.name;
        const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
            d.context->previewTime = c.time;
            fillPreviewOption(d);
            EXPECT_EQ(d.callModule(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), 0), TRUE) << c.name;
            EXPECT_EQ(std::memcmp(d.context->previewJob.option, d.workSeq().keys[0].option, sizeof(HueOption)), 0)
                << c.name;
        });
        EXPECT_TRUE(run.scriptRan) << c.name;
    }
}

// A WM_HSCROLL from a window that is neither trackbar re-renders the preview
// at the preview time and changes no option.
TEST(DialogTrackbar, OtherWindowsOnlyRerenderThePreview) {
    HostSeq host(newKeySeq({{0, -60, -50}, {5, 0, 0}, {9, 90, 100}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        for (HWND from : {d.item(IDOK), d.item(IDC_HUE_UPDOWN), static_cast<HWND>(nullptr)}) {
            d.context->previewTime = 0;
            fillPreviewOption(d);
            spoilPreviewPixels(d);
            moduleCalls().clear();
            d.send(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 33), reinterpret_cast<LPARAM>(from));
            EXPECT_EQ(d.option().hueShift, -60);
            EXPECT_EQ(d.option().saturationShift, -50);
            EXPECT_EQ(d.text(IDC_HUE_EDIT), "-60");
            EXPECT_EQ(d.text(IDC_SAT_EDIT), "-50");
            EXPECT_EQ(d.context->previewJob.option->hueShift, -60) << "the preview was rendered again";
            EXPECT_EQ(d.context->previewJob.option->saturationShift, -50);
            EXPECT_EQ(previewPixels(d.context->previewJob), modelPreview(d.context->previewJob));
            EXPECT_EQ(moduleCalls().sequence({"vft32CloseTimer", "vft32OpenTimer"}),
                      (std::vector<std::string>{"vft32CloseTimer", "vft32OpenTimer"}));
        }
    });
    EXPECT_TRUE(run.scriptRan);
}

// The trackbar's own notifications, from the keyboard, reach the option.
TEST(DialogTrackbar, KeyboardMovesReachTheOption) {
    HostSeq host(newKeySeq({{0, 0, 0}, {9, 10, 10}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        for (const RowCase& row : kRows) {
            const int32_t before = d.option().*row.field;
            SetFocus(d.item(row.slider));
            for (WPARAM key : {VK_RIGHT, VK_NEXT, VK_RIGHT}) {
                SendMessageA(d.item(row.slider), WM_KEYDOWN, key, 0);
                SendMessageA(d.item(row.slider), WM_KEYUP, key, 0xC0000001);
            }
            const int32_t position = d.sliderPosition(row.slider);
            EXPECT_NE(position, before) << row.name;
            EXPECT_EQ(d.option().*row.field, position) << row.name;
            EXPECT_EQ(d.text(row.edit), decimal(position)) << row.name;
        }
    });
    EXPECT_TRUE(run.scriptRan);
}

// The host's position mover sets the preview time and passes its scroll
// message on: the module renders the preview at the new time, as for any
// window that is neither trackbar.
TEST(DialogTrackbar, ThePositionMoverRerendersAtItsTime) {
    HostSeq host(newKeySeq({{0, -60, -50}, {5, 0, 0}, {9, 90, 100}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        HWND mover = d.item(IDC_POSITION_MOVER);
        SetFocus(mover);
        for (uint32_t expected = 1; expected <= 2; ++expected) {
            fillPreviewOption(d);
            const size_t mark = d.calls.size();
            moduleCalls().clear();
            SendMessageA(mover, WM_KEYDOWN, VK_RIGHT, 0);
            ASSERT_EQ(d.context->previewTime, expected) << "the mover moved the preview";
            const std::vector<DialogCall> scrolls = d.callsSince(mark, WM_HSCROLL);
            ASSERT_EQ(scrolls.size(), 1u);
            EXPECT_EQ(scrolls[0].lParam, reinterpret_cast<LPARAM>(mover));
            EXPECT_EQ(scrolls[0].result, TRUE);
            EXPECT_EQ(moduleCalls().sequence({"vft32CloseTimer", "vft32OpenTimer"}),
                      (std::vector<std::string>{"vft32CloseTimer", "vft32OpenTimer"}));
        }
        // Time 2 between the keys at 0 and 5: -60 + 60 * 2/5, -50 + 50 * 2/5.
        EXPECT_EQ(d.context->previewJob.option->hueShift, -36);
        EXPECT_EQ(d.context->previewJob.option->saturationShift, -30);
        EXPECT_EQ(previewPixels(d.context->previewJob), modelPreview(d.context->previewJob));
        EXPECT_EQ(d.option().hueShift, -60) << "no option changes";
        EXPECT_EQ(d.option().saturationShift, -50);
    });
    EXPECT_TRUE(run.scriptRan);
}

} // namespace
