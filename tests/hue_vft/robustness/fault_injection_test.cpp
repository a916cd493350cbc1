// Every global-memory call of the module made to fail in turn: in a begin, in
// KEY_ALLOC, through a whole rendering run, a film, a comparison and an edit.
// Each failure is reported as the module reports it, touches nothing else, and
// leaves no block behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ansi_text.h"
#include "core/abi/film_request.h"
#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "import_redirect.h"
#include "module_memory.h"
#include "module_procs.h"

namespace {

const wchar_t kOutOfMemory[] = L"記憶體不足。請關閉其它程式釋放系統資源後，再試一次。";
// A marker that the test itself never dereferences. A failed begin that stored anything in the
// field, even null, would change it.
void* const kStaleInstance = reinterpret_cast<void*>(0x5150);
// The two kinds test different clean-up: after a failed GlobalAlloc there is no new block, while
// after a failed GlobalLock the handle just allocated still has to be freed.
constexpr MemoryCall kKinds[] = {MemoryCall::Alloc, MemoryCall::Lock};

const char* nameOf(MemoryCall kind) {
    return kind == MemoryCall::Alloc ? "GlobalAlloc" : "GlobalLock";
}

Vft32Counts libraryCounts() {
    Vft32Counts counts = {};
    vft32GetCounts(&counts);
    return counts;
}

// Used against an earlier snapshot and not against zero, because the library may rightly be
// holding the test's own sequence at the time.
bool sameCounts(const Vft32Counts& a, const Vft32Counts& b) {
    return a.optionRecords == b.optionRecords && a.keyArrays == b.keyArrays && a.sequences == b.sequences;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own watch on the
// module's memory calls. The watch lives through SetUp, the body and TearDown, which checks it for
// stray frees.
class FaultInjection : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the body from running, which matters here because call
        // counts from an inactive watch would prove nothing.
        ASSERT_TRUE(memory.active()) << "the module's global-memory imports were not found";
        ASSERT_NE(moduleProcs().keyProc, nullptr);
        ASSERT_NE(moduleProcs().filterProc, nullptr);
        // The message log outlives the fixture, so messages from an earlier test would otherwise
        // be counted in this one.
        messageLog() = {};
    }
    void TearDown() override { EXPECT_EQ(memory.strayFrees(), 0) << "the module freed a block it did not hold"; }
    int32_t act(ActionRequest& r) { return hueModule().vfAction(0, &r); }
    // The out-of-memory message, shown once as the module shows every message.
    void expectOneOutOfMemoryMessage(const char* where) {
        // Guards the index in the next line. A fatal assertion in a helper leaves only the helper,
        // so the calling test goes on.
        ASSERT_EQ(messageLog().texts.size(), 1u) << where;
        EXPECT_EQ(messageLog().texts[0], bytesInCodePage(kOutOfMemory)) << where;
        EXPECT_EQ(messageLog().arguments, (std::vector<int32_t>{1, 0, 0})) << where;
    }

    ModuleMemoryWatch memory;
};

TEST_F(FaultInjection, BeginReportsEachFailedCallAndKeepsInstanceData) {
    TestFrame frame(6, 5);
    for (MemoryCall kind : kKinds) {
        messageLog() = {};
        // The index counts calls of that kind from this point on, so 0 makes the very next one
        // fail.
        memory.failCall(kind, 0);
        ActionRequest r = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, kStaleInstance);
        EXPECT_EQ(act(r), 0) << nameOf(kind);
        // Proves that the failure really struck, so the 0 above is not a refusal for some other
        // reason.
        EXPECT_TRUE(memory.failed()) << nameOf(kind);
        EXPECT_EQ(r.instanceData, kStaleInstance) << nameOf(kind);
        expectOneOutOfMemoryMessage(nameOf(kind));
        EXPECT_EQ(memory.liveBlocks(), 0) << nameOf(kind) << ": the handle of a failed lock is freed";
    }
    // The next begin, with nothing failing, works as ever.
    memory.failNothing();
    // Starts with the stale pointer again: a begin that succeeds must replace it with a block of
    // its own, which the end below is then given to release.
    ActionRequest r = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, kStaleInstance);
    ASSERT_EQ(act(r), 1);
    EXPECT_EQ(memory.liveBlocks(), 1);
    ActionRequest e = frameRequest(ACTION_END, frame, nullptr, 0, 0, r.instanceData);
    EXPECT_EQ(act(e), 1);
    EXPECT_EQ(memory.liveBlocks(), 0);
}

TEST_F(FaultInjection, KeyAllocStoresNullAndReports0) {
    const KeyProc keyProc = moduleProcs().keyProc;
    for (MemoryCall kind : kKinds) {
        memory.failCall(kind, 0);
        // Starts from a non-null marker, so finding null afterwards shows that the procedure
        // stored it and did not just leave the variable alone.
        HueOption* record = reinterpret_cast<HueOption*>(0x77);
        EXPECT_EQ(keyProc(KEY_ALLOC, 0, &record, nullptr, nullptr), 0) << nameOf(kind);
        EXPECT_EQ(record, nullptr) << nameOf(kind);
        EXPECT_EQ(memory.liveBlocks(), 0) << nameOf(kind);
        // Freeing what was stored (null) is harmless.
        EXPECT_EQ(keyProc(KEY_FREE, 0, &record, nullptr, nullptr), 1);
    }
    EXPECT_TRUE(messageLog().texts.empty()) << "the key procedure shows nothing";
}

// A whole run as a host drives it: a begin; frames and an end with whatever
// instance data the begin left; the frames allocate nothing.
TEST_F(FaultInjection, EveryCallOfAWholeRun) {
    KeySeq* seq = newKeySeq({{0, -10, -10}, {10, 50, 20}, {20, -90, 100}});
    ASSERT_NE(seq, nullptr);
    // Taken after the sequence is made, so the test's own keys are part of the baseline.
    const Vft32Counts library = libraryCounts();
    TestFrame frame(9, 7);

    // Gives the sum of five frame results and the end's, so 6 for a good run and 0 when every one
    // of them is refused. The begin's result goes out through the reference, to be checked
    // separately.
    auto wholeRun = [&](int32_t& beginResult) {
        frame.dst.assign(frame.dst.size(), 0xA5);
        ActionRequest b = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, nullptr);
        beginResult = act(b);
        // Read after the begin, so its allocation is not blamed on the frames.
        const int32_t allocsBefore = memory.calls(MemoryCall::Alloc);
        int32_t frameResults = 0;
        for (uint32_t time : {0u, 5u, 10u, 17u, 25u}) {
            ActionRequest f = frameRequest(ACTION_FRAME, frame, seq, time, 30, b.instanceData);
            frameResults += act(f);
        }
        EXPECT_EQ(memory.calls(MemoryCall::Alloc), allocsBefore) << "a frame allocated";
        ActionRequest e = frameRequest(ACTION_END, frame, nullptr, 0, 0, b.instanceData);
        return frameResults + act(e);
    };

    int32_t begun = 0;
    // The run with nothing failing comes first: the calls it makes of each kind set how many
    // failures the loop below has to try.
    const int32_t allocs = memory.calls(MemoryCall::Alloc), locks = memory.calls(MemoryCall::Lock);
    ASSERT_EQ(wholeRun(begun), 6);
    ASSERT_EQ(begun, 1);
    const int32_t runAllocs = memory.calls(MemoryCall::Alloc) - allocs;
    const int32_t runLocks = memory.calls(MemoryCall::Lock) - locks;
    EXPECT_EQ(runAllocs, 1) << "only the begin allocates";
    EXPECT_EQ(runLocks, 1);
    EXPECT_TRUE(messageLog().texts.empty());

    for (MemoryCall kind : kKinds) {
        const int32_t count = kind == MemoryCall::Alloc ? runAllocs : runLocks;
        for (int32_t index = 0; index < count; ++index) {
            messageLog() = {};
            memory.failCall(kind, index);
            // wholeRun fills the destination with the same 0xA5 before its begin, so equality
            // afterwards means that no call of the run changed a pixel.
            const std::vector<uint8_t> untouched(frame.dst.size(), 0xA5);
            // The failed begin leaves instanceData at the null it was given, and the frames and
            // the end are still called with it; each of the six has to give 0.
            EXPECT_EQ(wholeRun(begun), 0) << nameOf(kind) << " " << index << ": no frame and no end without a block";
            EXPECT_EQ(begun, 0);
            EXPECT_EQ(frame.dst, untouched) << "a failed run wrote pixels";
            expectOneOutOfMemoryMessage(nameOf(kind));
            EXPECT_EQ(memory.liveBlocks(), 0);
            EXPECT_TRUE(sameCounts(libraryCounts(), library));
        }
    }
    deleteKeySeq(seq);
}

// The film: the library allocates through the module's key procedure and has
// the module's filter begin its run. Each failure ends in 0 with nothing held.
TEST_F(FaultInjection, EveryCallOfAFilm) {
    BITMAPINFOHEADER format = {};
    format.biSize = sizeof format;
    format.biWidth = 5;
    format.biHeight = 3;
    format.biPlanes = 1;
    format.biBitCount = 24;
    TestFrame picture(5, 3);
    const uint32_t frameBytes = vft32FilmFrameBytes(&format);
    // Room for ten frames, matching the frameCapacity in the request; the two must be changed
    // together.
    std::vector<uint8_t> frames(frameBytes * 10, 0x33);
    const Vft32Counts library = libraryCounts();

    // The request is built afresh in every call, so nothing an earlier film may have written into
    // it reaches the next one.
    auto film = [&]() {
        Vft32FilmRequest request = {};
        request.size = sizeof request;
        request.format = &format;
        request.srcBits = picture.src.data();
        request.frames = frames.data();
        request.frameCapacity = 10;
        return hueModule().vfGetInfo(0, 0, INFO_MAKE_FILM, &request); // the module lends its two default keys
    };
    const int32_t allocs = memory.calls(MemoryCall::Alloc), locks = memory.calls(MemoryCall::Lock);
    ASSERT_EQ(film(), 1);
    // A copy, because the later films write into the same buffer.
    const std::vector<uint8_t> made = frames;
    const int32_t filmAllocs = memory.calls(MemoryCall::Alloc) - allocs;
    const int32_t filmLocks = memory.calls(MemoryCall::Lock) - locks;
    EXPECT_GE(filmAllocs, 2) << "a working record and the row tables";
    EXPECT_EQ(memory.liveBlocks(), 0);

    std::printf("film: %d GlobalAlloc and %d GlobalLock calls, each failed in turn\n", filmAllocs, filmLocks);
    for (MemoryCall kind : kKinds) {
        const int32_t count = kind == MemoryCall::Alloc ? filmAllocs : filmLocks;
        // Each pass lets `index` calls succeed and fails the next, so whatever those earlier calls
        // allocated has to be released on the way out. With index 1 the first block is already
        // held when the second allocation fails.
        for (int32_t index = 0; index < count; ++index) {
            memory.failCall(kind, index);
            EXPECT_EQ(film(), 0) << nameOf(kind) << " " << index;
            EXPECT_TRUE(memory.failed());
            EXPECT_EQ(memory.liveBlocks(), 0) << nameOf(kind) << " " << index;
            EXPECT_TRUE(sameCounts(libraryCounts(), library)) << nameOf(kind) << " " << index;
        }
    }
    // Clears the last failure set in the loop before the film that has to succeed.
    memory.failNothing();
    ASSERT_EQ(film(), 1);
    EXPECT_EQ(frames, made) << "a film after the failures is the film before them";
    // The log was emptied in SetUp and not since, so this covers the failed films too: they report
    // through the result 0 alone.
    EXPECT_TRUE(messageLog().texts.empty());
}

// The comparison's two working records come through the module's key
// procedure; without them the answer is "different", which is never wrong.
TEST_F(FaultInjection, EveryCallOfAComparison) {
    KeySeq* seq = newModuleKeySeq({{0, 10, 10}, {10, 10, 10}, {20, -40, 5}});
    ASSERT_NE(seq, nullptr);
    // The module made this sequence's records, so its blocks are live throughout. Leaks are
    // measured against this number, not against zero.
    const int32_t held = memory.liveBlocks();
    const Vft32Counts library = libraryCounts();
    TestFrame frame(1, 1);
    // Times 3 and 8 both lie between the keys at 0 and 10, which hold equal values, so the
    // undisturbed answer is 1. That matters because a failure answers 0: with two times that
    // differ, the loop below would pass without testing anything.
    ActionRequest r = frameRequest(ACTION_COMPARE, frame, seq, 3, 0, nullptr);
    r.compareTime = 8;
    const int32_t allocs = memory.calls(MemoryCall::Alloc);
    ASSERT_EQ(act(r), 1);
    const int32_t compareAllocs = memory.calls(MemoryCall::Alloc) - allocs;
    EXPECT_EQ(compareAllocs, 2);
    // The allocation count bounds the lock failures as well. Each must turn the answer to 0, which
    // also shows that at least that many locks are made.
    for (MemoryCall kind : kKinds)
        for (int32_t index = 0; index < compareAllocs; ++index) {
            memory.failCall(kind, index);
            EXPECT_EQ(act(r), 0) << nameOf(kind) << " " << index;
            EXPECT_EQ(memory.liveBlocks(), held);
            EXPECT_TRUE(sameCounts(libraryCounts(), library));
        }
    EXPECT_TRUE(messageLog().texts.empty());
    // The held records came from the module, so deleting the sequence has to bring the watch's
    // live blocks down to zero.
    vft32DeleteKeySeq(seq);
    EXPECT_EQ(memory.liveBlocks(), 0);
}

typedef INT_PTR(WINAPI* DialogBoxParamProc)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);

// A global, because the replacement for DialogBoxParamA must keep that function's signature and
// has no parameter for the test's own state. The -1 values mark counts that have not been taken.
struct SeenAtDialog {
    ModuleMemoryWatch* memory = nullptr;
    DialogBoxParamProc dialogBox = nullptr;
    int32_t allocs = -1, locks = -1;
} seenAtDialog;

// Notes the call totals at the moment the dialog is about to open and then passes everything on to
// the real function, so the edit itself behaves as usual.
INT_PTR WINAPI countingDialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    seenAtDialog.allocs = seenAtDialog.memory->calls(MemoryCall::Alloc);
    seenAtDialog.locks = seenAtDialog.memory->calls(MemoryCall::Lock);
    return seenAtDialog.dialogBox(instance, name, parent, proc, param);
}

// An edit on a sequence whose records the module made: the working copy is
// made through the module's key procedure. A failure while it is made is
// reported and leaves the host's sequence as it was; a failure inside the
// running dialog (the host's preview) must not stop OK from committing, and
// nothing may leak either way.
TEST_F(FaultInjection, EveryCallOfAnEdit) {
    KeySeq* seq = newModuleKeySeq({{0, -10, -10}, {6, 30, 40}, {12, 10, 10}});
    ASSERT_NE(seq, nullptr);
    const int32_t held = memory.liveBlocks();
    // One block for each of the three keys; every edit below must return to this number, whether
    // it commits, is cancelled or fails.
    ASSERT_EQ(held, 3);
    const Vft32Counts library = libraryCounts();

    // The calls made before the dialog is created are the working copy's.
    seenAtDialog = {&memory};
    ImportRedirect dialogBox(hueModule().module, "USER32.dll", "DialogBoxParamA",
                             reinterpret_cast<void*>(countingDialogBoxParamA));
    ASSERT_TRUE(dialogBox);
    // Has to be stored before the first edit, since the replacement calls the real function
    // through this pointer.
    seenAtDialog.dialogBox = reinterpret_cast<DialogBoxParamProc>(dialogBox.original());
    EditScript script;
    script.end = EditEnd::Ok;
    script.typeHue = true;

    // Goes up by one for each edit, so an OK has to commit a value not typed before, and a value
    // that slipped through on Cancel would differ from the snapshot.
    int32_t typed = 17;
    const int32_t allocs = memory.calls(MemoryCall::Alloc), locks = memory.calls(MemoryCall::Lock);
    script.hue = typed;
    ActionRequest r = editRequest(seq);
    // The undisturbed edit comes first, to prove that the script works and to count the calls that
    // are then failed in turn.
    EditOutcome clean = runEdit(r, script);
    ASSERT_TRUE(clean.dialogShown);
    ASSERT_FALSE(clean.timedOut) << "the dialog did not end on OK";
    ASSERT_EQ(clean.result, 1);
    EXPECT_EQ(seq->keys[0].option->hueShift, typed);
    const int32_t editAllocs = memory.calls(MemoryCall::Alloc) - allocs;
    const int32_t editLocks = memory.calls(MemoryCall::Lock) - locks;
    // The totals noted at the dialog less those from before the edit give the calls of the working
    // copy alone; the rest of the edit's calls come later.
    const int32_t copyAllocs = seenAtDialog.allocs - allocs, copyLocks = seenAtDialog.locks - locks;
    EXPECT_EQ(copyAllocs, 3) << "one record for each key of the working copy";
    EXPECT_EQ(copyLocks, 3);
    EXPECT_EQ(memory.liveBlocks(), held);
    EXPECT_TRUE(sameCounts(libraryCounts(), library));
    EXPECT_TRUE(messageLog().texts.empty());

    std::printf("edit: %d GlobalAlloc and %d GlobalLock calls (%d and %d for the working copy), each failed in turn "
                "with OK and with Cancel\n",
                editAllocs, editLocks, copyAllocs, copyLocks);
    for (MemoryCall kind : kKinds) {
        const int32_t count = kind == MemoryCall::Alloc ? editAllocs : editLocks;
        const int32_t inCopy = kind == MemoryCall::Alloc ? copyAllocs : copyLocks;
        for (int32_t index = 0; index < count; ++index) {
            // Every failure is tried with both endings, because a failure inside the dialog must
            // neither stop OK from committing nor make Cancel change anything.
            for (EditEnd end : {EditEnd::Ok, EditEnd::Cancel}) {
                messageLog() = {};
                script.end = end;
                script.hue = ++typed;
                // Taken anew for each edit, since an earlier OK has already changed the first key.
                const SeqSnapshot before = snapshotOf(*seq);
                // Set just before the edit, so that index counts the edit's own calls in the order
                // in which the undisturbed one made them.
                memory.failCall(kind, index);
                ActionRequest edit = editRequest(seq);
                const EditOutcome outcome = runEdit(edit, script);
                const char* endName = end == EditEnd::Ok ? "OK" : "Cancel";
                EXPECT_TRUE(memory.failed());
                EXPECT_FALSE(outcome.timedOut) << nameOf(kind) << " " << index << " " << endName;
                // The first inCopy calls fall before the dialog opens. With 3 of them, indices 0
                // to 2 must end the edit with the message and no dialog, while 3 and above strike
                // once it is running.
                if (index < inCopy) {
                    EXPECT_EQ(outcome.result, 0) << nameOf(kind) << " " << index;
                    EXPECT_FALSE(outcome.dialogShown) << "no dialog without a working copy";
                    expectOneOutOfMemoryMessage(nameOf(kind));
                    EXPECT_TRUE(snapshotOf(*seq) == before) << "the host's sequence changed";
                } else if (end == EditEnd::Ok) {
                    EXPECT_EQ(outcome.result, 1) << nameOf(kind) << " " << index;
                    // Reads the host's own first key, so the typed hue must have got through to it
                    // despite the failed call.
                    EXPECT_EQ(seq->keys[0].option->hueShift, typed);
                } else {
                    EXPECT_EQ(outcome.result, 0) << nameOf(kind) << " " << index;
                    EXPECT_TRUE(snapshotOf(*seq) == before) << "Cancel changed the host's sequence";
                }
                EXPECT_EQ(seq->count, 3);
                // Checked on every path: a partly made copy, a discarded one and a committed one
                // must all leave just the records of the host's three keys.
                EXPECT_EQ(memory.liveBlocks(), held) << nameOf(kind) << " " << index << " " << endName;
                EXPECT_TRUE(sameCounts(libraryCounts(), library)) << nameOf(kind) << " " << index << " " << endName;
            }
        }
    }
    vft32DeleteKeySeq(seq);
    EXPECT_EQ(memory.liveBlocks(), 0);
}

} // namespace
