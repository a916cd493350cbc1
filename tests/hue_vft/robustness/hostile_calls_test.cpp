// Every export and every procedure the module hands out, entered with a stack
// aligned to 4 bytes only, as a host built by another compiler may enter
// them: every action code, every information request, every key operation,
// every filter stage (on frames wide enough for the vector kernels), the
// dialog procedure for every message of a whole edit, and the edit timer.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <vector>

#include "core/abi/film_request.h"
#include "core/abi/preview_context.h"
#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "import_redirect.h"
#include "misaligned_call.h"
#include "module_memory.h"
#include "module_procs.h"

namespace {

template <class P>
uint32_t word(P* pointer) {
    return reinterpret_cast<uint32_t>(pointer);
}

uint32_t callAt(const void* procedure, uint32_t misalignment, std::initializer_list<uint32_t> arguments) {
    std::vector<uint32_t> args(arguments);
    return callMisaligned(procedure, misalignment, static_cast<uint32_t>(args.size()), args.data());
}

int32_t actMisaligned(uint32_t misalignment, ActionRequest& r) {
    return static_cast<int32_t>(
        callAt(reinterpret_cast<const void*>(hueModule().vfAction), misalignment, {0, word(&r)}));
}

TEST(HostileCalls, EveryActionCodeWithAMisalignedStack) {
    ModuleMemoryWatch memory;
    KeySeq* seq = newKeySeq({{0, -10, -10}, {10, 150, 60}, {20, -170, -100}});
    ASSERT_NE(seq, nullptr);
    for (uint32_t misalignment : kMisalignments) {
        messageLog() = {};
        TestFrame frame(77, 5); // wide enough for every vector kernel and a tail
        ActionRequest b = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, nullptr);
        ASSERT_EQ(actMisaligned(misalignment, b), 1);
        for (int32_t code : {int32_t(ACTION_FRAME), 5, -1}) {
            for (uint32_t time : {0u, 6u, 13u, 20u, 29u}) {
                frame.dst.assign(frame.dst.size(), 0xA5);
                ActionRequest f = frameRequest(code, frame, seq, time, 30, b.instanceData);
                ASSERT_EQ(actMisaligned(misalignment, f), 1) << code << " at " << time;
                const std::vector<uint8_t> misalignedOut = frame.dst;
                frame.dst.assign(frame.dst.size(), 0xA5);
                ASSERT_EQ(hueModule().vfAction(0, &f), 1);
                EXPECT_EQ(misalignedOut, frame.dst) << "code " << code << " at " << time << ", " << misalignment;
            }
        }
        ActionRequest c = frameRequest(ACTION_COMPARE, frame, seq, 10, 0, nullptr);
        for (uint32_t other : {10u, 11u}) {
            c.compareTime = other;
            EXPECT_EQ(actMisaligned(misalignment, c), hueModule().vfAction(0, &c));
        }
        ActionRequest e = frameRequest(ACTION_END, frame, nullptr, 0, 0, b.instanceData);
        EXPECT_EQ(actMisaligned(misalignment, e), 1);
        // A failed begin reports through the host's message procedure.
        frame.header.biHeight = 0x7FFFFFFF;
        ActionRequest big = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, nullptr);
        EXPECT_EQ(actMisaligned(misalignment, big), 0);
        EXPECT_EQ(messageLog().texts.size(), 1u);
    }
    EXPECT_EQ(memory.liveBlocks(), 0);
    deleteKeySeq(seq);
}

TEST(HostileCalls, EveryInformationRequestWithAMisalignedStack) {
    const void* vfGetInfo = reinterpret_cast<const void*>(hueModule().vfGetInfo);
    for (uint32_t misalignment : kMisalignments) {
        KeySeq* seq = newKeySeq({{0, 1, 1}, {3, 1, 1}, {6, 1, 1}});
        EXPECT_EQ(callAt(vfGetInfo, misalignment, {0, 0, INFO_INIT_KEYS, word(seq)}), 1u);
        EXPECT_EQ(seq->keys[0].option->hueShift, -10);
        EXPECT_EQ(seq->keys[2].option->saturationShift, 10);
        deleteKeySeq(seq);

        BITMAPINFOHEADER format = {};
        format.biSize = sizeof format;
        format.biWidth = 70;
        format.biHeight = 3;
        format.biBitCount = 24;
        TestFrame picture(70, 3);
        const uint32_t frameBytes = vft32FilmFrameBytes(&format);
        std::vector<uint8_t> misalignedFilm(frameBytes * 10), alignedFilm(frameBytes * 10);
        for (std::vector<uint8_t>* frames : {&misalignedFilm, &alignedFilm}) {
            Vft32FilmRequest request = {};
            request.size = sizeof request;
            request.format = &format;
            request.srcBits = picture.src.data();
            request.frames = frames->data();
            request.frameCapacity = 10;
            const uint32_t result = frames == &misalignedFilm
                                        ? callAt(vfGetInfo, misalignment, {0, 0, INFO_MAKE_FILM, word(&request)})
                                        : uint32_t(hueModule().vfGetInfo(0, 0, INFO_MAKE_FILM, &request));
            EXPECT_EQ(result, 1u);
            EXPECT_EQ(request.framesMade, 10u);
        }
        EXPECT_EQ(misalignedFilm, alignedFilm);
        EXPECT_EQ(callAt(vfGetInfo, misalignment, {0, 0, INFO_QUERY3, 0}), 20u);
        EXPECT_EQ(callAt(vfGetInfo, misalignment, {0, 0, 99, 0}), 1u);

        const void* vfExpress = reinterpret_cast<const void*>(hueModule().vfExpress);
        std::vector<uint8_t> misaligned(288, 0xEE), aligned(288, 0xEE);
        EXPECT_EQ(callAt(vfExpress, misalignment, {0}), 1u);
        EXPECT_EQ(callAt(vfExpress, misalignment, {word(misaligned.data())}), 1u);
        hueModule().vfExpress(aligned.data());
        EXPECT_EQ(misaligned, aligned);
    }
}

// The key procedure as MakeFilm and IsSameOption receive it, every operation.
TEST(HostileCalls, EveryKeyOperationWithAMisalignedStack) {
    ModuleMemoryWatch memory;
    for (KeyProc keyProc : {moduleProcs().keyProc, moduleProcs().compareKeyProc}) {
        ASSERT_NE(keyProc, nullptr);
        const void* proc = reinterpret_cast<const void*>(keyProc);
        for (uint32_t misalignment : kMisalignments) {
            HueOption* record = nullptr;
            ASSERT_EQ(callAt(proc, misalignment, {KEY_ALLOC, 0, word(&record), 0, 0}), 1u);
            ASSERT_NE(record, nullptr);
            HueOption a = {}, b = {};
            std::memset(a.reserved, 0x3C, sizeof a.reserved);
            b.hueShift = 45;
            b.saturationShift = -45;
            Key from = {0, &a}, to = {10, &b};
            EXPECT_EQ(callAt(proc, misalignment, {KEY_COPY | 0x20000u, 0, word(&record), word(&from), 0}), 1u);
            EXPECT_EQ(std::memcmp(record, &a, sizeof a), 0);
            EXPECT_EQ(callAt(proc, misalignment, {KEY_INTERPOLATE, 7, word(&record), word(&from), word(&to)}), 1u);
            EXPECT_EQ(record->hueShift, 31) << "every step rounded to double";
            EXPECT_EQ(record->saturationShift, -30);
            Key twin = {0, &b};
            EXPECT_EQ(callAt(proc, misalignment, {KEY_INTERPOLATE, 3, word(&record), word(&from), word(&twin)}), 0u);
            EXPECT_EQ(callAt(proc, misalignment, {0xFFFF, 0, word(&record), 0, 0}), 1u);
            EXPECT_EQ(callAt(proc, misalignment, {KEY_FREE, 0, word(&record), 0, 0}), 1u);
            HueOption* none = nullptr;
            EXPECT_EQ(callAt(proc, misalignment, {KEY_FREE, 0, word(&none), 0, 0}), 1u);
        }
    }
    EXPECT_EQ(memory.liveBlocks(), 0);
}

// The filter procedure, every stage, on bottom-up, top-down and in-place frames.
TEST(HostileCalls, EveryFilterStageWithAMisalignedStack) {
    ModuleMemoryWatch memory;
    const void* proc = reinterpret_cast<const void*>(moduleProcs().filterProc);
    HueOption option = {};
    option.hueShift = -123;
    option.saturationShift = 77;
    for (uint32_t misalignment : kMisalignments) {
        for (int32_t height : {4, -4}) {
            for (bool inPlace : {false, true}) {
                TestFrame frame(97, height, 24, misalignment + 3);
                if (inPlace)
                    frame.dst = frame.src; // the bytes between rows are the source's too
                const std::vector<uint8_t> expected = modelOutput(frame, option);
                FrameJob job = {};
                job.src = frame.src.data();
                job.dst = inPlace ? frame.src.data() : frame.dst.data();
                job.option = &option;
                job.width = 97;
                job.rowBytes = 97 * 3;
                job.bytesPerPixel = 3;
                job.height = height;
                for (int32_t stage : {1, 2, 3}) {
                    job.stage = stage;
                    EXPECT_EQ(callAt(proc, misalignment, {word(&job)}), 1u) << "stage " << stage;
                }
                EXPECT_EQ(inPlace ? frame.src : frame.dst, expected) << height << (inPlace ? " in place" : "");
                EXPECT_EQ(job.rowTables, nullptr);
            }
        }
    }
    EXPECT_EQ(memory.liveBlocks(), 0);
}

// ---- the dialog's procedures ----

// Stands between the module and the host's preview dialog: takes the context
// at WM_INITDIALOG and puts a misaligning trampoline in place of its dialog
// procedure, through which the host's dialog then passes every message on.
struct DialogHostile {
    DLGPROC hostPreview = nullptr;
    DLGPROC moduleDialog = nullptr;
    PreviewContext* context = nullptr;
    int calls = 0;
    int initDialogs = 0;
    TIMERPROC moduleTimer = nullptr;
    int timerTicks = 0;
} hostile;

INT_PTR CALLBACK misalignedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const uint32_t misalignment = kMisalignments[hostile.calls++ % 3];
    if (message == WM_INITDIALOG)
        ++hostile.initDialogs;
    return static_cast<INT_PTR>(callAt(reinterpret_cast<const void*>(hostile.moduleDialog), misalignment,
                                       {word(dialog), message, wParam, static_cast<uint32_t>(lParam)}));
}

INT_PTR CALLBACK interposedPreviewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG && lParam != 0) {
        hostile.context = reinterpret_cast<PreviewContext*>(lParam);
        hostile.moduleDialog = hostile.context->dialogProc;
        hostile.context->dialogProc = misalignedDialogProc;
    }
    return hostile.hostPreview(dialog, message, wParam, lParam);
}

void CALLBACK misalignedTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
    const uint32_t misalignment = kMisalignments[hostile.timerTicks++ % 3];
    callAt(reinterpret_cast<const void*>(hostile.moduleTimer), misalignment, {word(window), message, id, time});
}

// The module's edit timer, started as asked but with its procedure entered
// through the trampoline, and every 20 ms rather than every 2.5 s: when it
// ticks does not change what it does.
UINT_PTR WINAPI interposedSetTimer(HWND window, UINT_PTR id, UINT, TIMERPROC proc) {
    hostile.moduleTimer = proc;
    return SetTimer(window, id, 20, proc != nullptr ? misalignedTimerProc : nullptr);
}

int32_t misalignedEdit(ActionRequest* request, void* user) {
    return actMisaligned(*static_cast<const uint32_t*>(user), *request);
}

TEST(HostileCalls, TheDialogProcedureThroughAWholeEditWithAMisalignedStack) {
    ModuleMemoryWatch memory;
    ImportRedirect preview(hueModule().module, "Vft32.dll", "_PreviewDlgProc@16",
                           reinterpret_cast<void*>(interposedPreviewDlgProc));
    ASSERT_TRUE(preview);
    KeySeq* seq = newModuleKeySeq({{0, -10, -10}, {4, 20, 20}, {8, 10, 10}});
    int32_t typed = 50;
    for (uint32_t misalignment : kMisalignments) {
        for (EditEnd end : {EditEnd::Ok, EditEnd::Cancel}) {
            hostile = {};
            hostile.hostPreview = reinterpret_cast<DLGPROC>(preview.original());
            messageLog() = {};
            EditScript script;
            script.end = end;
            script.typeHue = true;
            script.hue = ++typed;
            // A trackbar move re-renders the preview through the module's filter.
            script.inDialog = [](HWND dialog, void*) {
                HWND slider = GetDlgItem(dialog, 261);
                SendMessageA(slider, TBM_SETPOS, TRUE, 33);
                SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 33), reinterpret_cast<LPARAM>(slider));
            };
            const SeqSnapshot before = snapshotOf(*seq);
            ActionRequest r = editRequest(seq);
            uint32_t entry = misalignment;
            const EditOutcome outcome = runEdit(r, script, misalignedEdit, &entry);
            ASSERT_TRUE(outcome.dialogShown);
            EXPECT_FALSE(outcome.timedOut);
            EXPECT_EQ(hostile.initDialogs, 1) << "WM_INITDIALOG reached the module through the trampoline";
            EXPECT_GT(hostile.calls, 3);
            if (end == EditEnd::Ok) {
                EXPECT_EQ(outcome.result, 1);
                EXPECT_EQ(seq->keys[0].option->hueShift, typed);
                EXPECT_EQ(seq->keys[0].option->saturationShift, 33);
            } else {
                EXPECT_EQ(outcome.result, 0);
                EXPECT_TRUE(snapshotOf(*seq) == before);
            }
            EXPECT_TRUE(messageLog().texts.empty());
            EXPECT_EQ(memory.liveBlocks(), 3);
        }
    }
    vft32DeleteKeySeq(seq);
}

TEST(HostileCalls, TheEditTimerWithAMisalignedStack) {
    ImportRedirect timer(hueModule().module, "USER32.dll", "SetTimer", reinterpret_cast<void*>(interposedSetTimer));
    ASSERT_TRUE(timer) << "the module starts no timer of its own";
    KeySeq* seq = newModuleKeySeq({{0, -10, -10}, {8, 10, 10}});
    hostile = {};
    messageLog() = {};
    EditScript script;
    script.end = EditEnd::Ok;
    script.holdMs = 400;
    // A lone minus sign in the focused hue box fails every check of the timer.
    script.inDialog = [](HWND dialog, void*) {
        SetFocus(GetDlgItem(dialog, 210));
        SetDlgItemTextA(dialog, 210, "-");
    };
    ActionRequest r = editRequest(seq);
    const EditOutcome outcome = runEdit(r, script);
    ASSERT_TRUE(outcome.dialogShown);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.result, 1);
    ASSERT_NE(hostile.moduleTimer, nullptr);
    EXPECT_GE(hostile.timerTicks, 1);
    ASSERT_GE(messageLog().texts.size(), 1u) << "the failed check was reported";
    EXPECT_EQ(messageLog().texts.size(), 1u) << "after the reset, later ticks pass silently";
    EXPECT_EQ(seq->keys[0].option->hueShift, -10) << "a failed check changes no option";
    vft32DeleteKeySeq(seq);
}

} // namespace
