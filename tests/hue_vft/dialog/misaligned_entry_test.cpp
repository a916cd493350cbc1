#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "edit_session.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "misaligned_call.h"
#include "module_calls.h"

namespace {

uint32_t word(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// A host built by another compiler may call the dialog procedure and deliver
// the timer with the stack aligned to 4 bytes only: both entries still work,
// the trackbar message through the whole re-render.
TEST(DialogEntries, WorkWithAFourByteAlignedStack) {
    HostSeq host(newKeySeq({{0, 10, 20}, {9, 30, 40}}));
    ASSERT_NE(host.seq, nullptr);
    const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
        int32_t position = -100;
        for (uint32_t misalignment : kMisalignments) {
            SendMessageA(d.item(IDC_HUE_SLIDER), TBM_SETPOS, TRUE, position);
            const uint32_t scroll[] = {word(d.window), WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0),
                                       word(d.item(IDC_HUE_SLIDER))};
            EXPECT_EQ(callMisaligned(reinterpret_cast<const void*>(d.dialogProc), misalignment, 4, scroll),
                      uint32_t(TRUE));
            EXPECT_EQ(d.option().hueShift, position) << misalignment;
            EXPECT_EQ(d.context->previewJob.option->hueShift, position) << "the preview at the key's time";

            messageLog() = MessageLog{};
            d.setText(IDC_HUE_EDIT, "-");
            const uint32_t tick[] = {word(d.window), WM_TIMER, word(d.context), GetTickCount()};
            callMisaligned(reinterpret_cast<const void*>(lastEditTimerProc()), misalignment, 4, tick);
            EXPECT_EQ(messageLog().texts.size(), 1u) << misalignment;
            EXPECT_EQ(d.text(IDC_HUE_EDIT), decimal(position));
            position += 70;
        }
    });
    EXPECT_TRUE(run.scriptRan);
}

} // namespace
