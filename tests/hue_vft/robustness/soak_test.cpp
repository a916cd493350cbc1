// Long use: ten thousand whole rendering runs and a thousand edits, with the
// module's live global blocks and the library's option records back where
// they started after every one, and the last run's frames identical to the
// first run's.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "module_memory.h"
#include "module_procs.h"

namespace {

constexpr int kRuns = 10000;
constexpr int kEdits = 1000;

int32_t libraryOptionRecords() {
    Vft32Counts counts = {};
    vft32GetCounts(&counts);
    return counts.optionRecords;
}

TEST(Soak, TenThousandRenderRuns) {
    ModuleMemoryWatch memory;
    ASSERT_TRUE(memory.active());
    messageLog() = {};
    KeySeq* seq = newKeySeq({{0, -10, -10}, {7, 120, 60}, {15, -150, -80}, {24, 10, 10}});
    ASSERT_NE(seq, nullptr);
    const int32_t records = libraryOptionRecords();
    TestFrame frame(13, 6);
    const uint32_t times[] = {0, 4, 7, 11, 19, 24, 30};

    std::vector<std::vector<uint8_t>> first;
    const DWORD start = GetTickCount();
    int failures = 0;
    for (int run = 0; run < kRuns && failures < 5; ++run) {
        ActionRequest b = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, nullptr);
        bool ok = hueModule().vfAction(0, &b) == 1;
        std::vector<std::vector<uint8_t>> outputs;
        for (uint32_t time : times) {
            frame.dst.assign(frame.dst.size(), 0xA5);
            ActionRequest f = frameRequest(ACTION_FRAME, frame, seq, time, 25, b.instanceData);
            ok = hueModule().vfAction(0, &f) == 1 && ok;
            outputs.push_back(frame.dst);
        }
        ActionRequest e = frameRequest(ACTION_END, frame, nullptr, 0, 0, b.instanceData);
        ok = hueModule().vfAction(0, &e) == 1 && ok;
        if (run == 0)
            first = outputs;
        const bool same = outputs == first;
        const int32_t live = memory.liveBlocks(), nowRecords = libraryOptionRecords();
        if (!ok || !same || live != 0 || nowRecords != records) {
            ++failures;
            ADD_FAILURE() << "run " << run << ": results " << (ok ? "1" : "not 1") << ", frames "
                          << (same ? "as the first run's" : "differ from the first run's") << ", " << live
                          << " live blocks, " << nowRecords - records << " option records more";
        }
    }
    std::printf("%d render runs of %zu frames in %lu ms\n", kRuns, sizeof times / sizeof times[0],
                static_cast<unsigned long>(GetTickCount() - start));
    EXPECT_EQ(memory.calls(MemoryCall::Alloc), kRuns) << "one block a run";
    EXPECT_TRUE(messageLog().texts.empty());
    deleteKeySeq(seq);
}

TEST(Soak, AThousandEditsEndingInOkAndCancel) {
    ModuleMemoryWatch memory;
    ASSERT_TRUE(memory.active());
    messageLog() = {};
    KeySeq* seq = newModuleKeySeq({{0, -10, -10}, {5, 40, 20}, {9, 10, 10}});
    ASSERT_NE(seq, nullptr);
    const int32_t held = memory.liveBlocks();
    const int32_t records = libraryOptionRecords();

    const DWORD start = GetTickCount();
    int failures = 0;
    for (int edit = 0; edit < kEdits && failures < 5; ++edit) {
        EditScript script;
        script.end = edit % 2 == 0 ? EditEnd::Ok : EditEnd::Cancel;
        script.typeHue = true;
        script.hue = edit % 361 - 180;
        const int32_t hueBefore = seq->keys[0].option->hueShift;
        const SeqSnapshot before = snapshotOf(*seq);
        ActionRequest r = editRequest(seq);
        const EditOutcome outcome = runEdit(r, script);
        bool ok = outcome.dialogShown && !outcome.timedOut;
        if (script.end == EditEnd::Ok)
            ok = ok && outcome.result == 1 && seq->keys[0].option->hueShift == script.hue && seq->count == 3;
        else
            ok = ok && outcome.result == 0 && snapshotOf(*seq) == before && seq->keys[0].option->hueShift == hueBefore;
        const int32_t live = memory.liveBlocks(), nowRecords = libraryOptionRecords();
        if (!ok || live != held || nowRecords != records) {
            ++failures;
            ADD_FAILURE() << "edit " << edit << (script.end == EditEnd::Ok ? " (OK)" : " (Cancel)") << ": result "
                          << outcome.result << (outcome.timedOut ? ", dialog did not end" : "") << ", " << live - held
                          << " blocks more, " << nowRecords - records << " option records more";
        }
    }
    std::printf("%d edits in %lu ms\n", kEdits, static_cast<unsigned long>(GetTickCount() - start));
    EXPECT_TRUE(messageLog().texts.empty());
    EXPECT_EQ(memory.strayFrees(), 0);
    vft32DeleteKeySeq(seq);
    EXPECT_EQ(memory.liveBlocks(), 0);
}

} // namespace
