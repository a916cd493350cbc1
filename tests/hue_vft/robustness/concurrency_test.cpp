// Calls a host may make from several threads at once: rendering runs with
// blocks of their own, the key procedure, and the descriptor. Each thread's
// results must be the bytes that the same calls give one at a time, and no
// block may be left behind. (The threads record; the test asserts after
// joining them.)
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "module_memory.h"
#include "module_procs.h"

namespace {

constexpr int kThreads = 6;

// One thread's clip: its own frame, sequence and frame times.
struct Clip {
    TestFrame frame;
    KeySeq* seq;
    std::vector<uint32_t> times;
    std::vector<std::vector<uint8_t>> expected; // one run, one at a time
    int mismatches = 0;
    int failedCalls = 0;

    // The index varies the frame, the keys and the last time, so data mixed up between threads can
    // show in the bytes: index 0 passes 40 and 3 to its frame, index 5 passes 155 and 4. Times 0,
    // 8 and 16 fall on keys, 3 and 11 between them.
    Clip(int index)
        : frame(40 + 23 * index, 3 + index % 4, 24, 100 + index),
          seq(newKeySeq({{0, -170 + 30 * index, -100 + 20 * index}, {8, 60 - 25 * index, 40}, {16, 170, 100}})),
          times({0, 3, 8, 11, 16, uint32_t(index)}) {}

    // One whole run; false when a call did not give 1.
    bool run(std::vector<std::vector<uint8_t>>& outputs) {
        outputs.clear();
        // The begin leaves its block in b.instanceData, and the frames and the end must be given
        // that same pointer.
        ActionRequest b = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, nullptr);
        bool ok = hueModule().vfAction(0, &b) == 1;
        for (uint32_t time : times) {
            // Refilled before each frame, so pixels that a call leaves unwritten show as 0xA5 and
            // not as the previous frame's output.
            frame.dst.assign(frame.dst.size(), 0xA5);
            ActionRequest f = frameRequest(ACTION_FRAME, frame, seq, time, 17, b.instanceData);
            // The call stands to the left of &&, so it is made even after an earlier failure. The
            // end below is written the same way, so that a failed frame does not keep the block
            // from being released.
            ok = hueModule().vfAction(0, &f) == 1 && ok;
            outputs.push_back(frame.dst);
        }
        ActionRequest e = frameRequest(ACTION_END, frame, nullptr, 0, 0, b.instanceData);
        return hueModule().vfAction(0, &e) == 1 && ok;
    }
};

TEST(Concurrency, RunsWithSeparateBlocksOnSeveralThreadsGiveTheSameBytes) {
    // Created before the first run, so the totals at the end cover the single-threaded runs as
    // well.
    ModuleMemoryWatch memory;
    std::vector<Clip*> clips;
    for (int i = 0; i < kThreads; ++i) {
        clips.push_back(new Clip(i));
        ASSERT_NE(clips.back()->seq, nullptr);
        // The reference output is made here, before any thread exists, so it cannot be affected by
        // the concurrency under test.
        ASSERT_TRUE(clips.back()->run(clips.back()->expected));
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (Clip* clip : clips)
        threads.emplace_back([clip, &ready] {
            // Each thread counts itself in and then yields until all six have arrived; otherwise
            // the first could finish many of its runs before the last one starts.
            ++ready;
            while (ready.load() < kThreads) // all start together
                std::this_thread::yield();
            // The outputs belong to the thread, and its clip's counters are written by this thread
            // alone and read after the join, so none of them needs a lock.
            std::vector<std::vector<uint8_t>> outputs;
            for (int run = 0; run < 300; ++run) {
                if (!clip->run(outputs))
                    ++clip->failedCalls;
                if (outputs != clip->expected)
                    ++clip->mismatches;
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(clips[i]->failedCalls, 0) << "thread " << i;
        EXPECT_EQ(clips[i]->mismatches, 0) << "thread " << i;
        deleteKeySeq(clips[i]->seq);
        delete clips[i];
    }
    EXPECT_EQ(memory.liveBlocks(), 0);
    EXPECT_EQ(memory.strayFrees(), 0);
    // One allocation for each run: 1 reference run and 300 threaded ones for each of 6 clips, 1806
    // in all. Anything a frame or an end allocated would break the equality.
    EXPECT_EQ(memory.calls(MemoryCall::Alloc), kThreads * 301);
}

TEST(Concurrency, KeyProcedureOnSeveralThreads) {
    ModuleMemoryWatch memory;
    const KeyProc keyProc = moduleProcs().keyProc;
    // Each thread writes only its own element, and the vector is not resized while they run, so
    // plain ints are enough.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([i, keyProc, &wrong] {
            HueOption a = {}, b = {};
            a.hueShift = -10 * i;
            b.hueShift = 10 * i;
            // Saturation rises from 0 to 9 over times 0 to 9, so its expected value is exactly the
            // time.
            b.saturationShift = 9;
            Key from = {0, &a}, to = {9, &b};
            for (int n = 0; n < 2000; ++n) {
                HueOption* record = nullptr;
                if (keyProc(KEY_ALLOC, 0, &record, nullptr, nullptr) != 1 || record == nullptr) {
                    ++wrong[i];
                    continue;
                }
                // Done before the interpolation, so the record checked below must hold what
                // KEY_INTERPOLATE stored, even where that differs from `to`.
                keyProc(KEY_COPY, 0, &record, &to, nullptr);
                keyProc(KEY_INTERPOLATE, uint32_t(n % 10), &record, &from, &to);
                // Adding 9 before dividing by 18 rounds a ninth to the nearest whole. For i = 1
                // and t = 4 the hue is -10 + (160 + 9) / 18 = -10 + 9 = -1, where the exact value
                // is about -1.11.
                const int32_t t = n % 10;
                // Rising or flat values round to nearest, halves up.
                const int32_t expectHue = t == 9 ? 10 * i : -10 * i + (20 * i * t * 2 + 9) / 18;
                if (record->hueShift != expectHue || record->saturationShift != (t * 9 * 2 + 9) / 18)
                    ++wrong[i];
                keyProc(KEY_FREE, 0, &record, nullptr, nullptr);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(wrong[i], 0) << "thread " << i;
    EXPECT_EQ(memory.liveBlocks(), 0);
    EXPECT_EQ(memory.strayFrees(), 0);
}

TEST(Concurrency, DescriptorsRequestedFromSeveralThreads) {
    // The size of one descriptor; the single-threaded result kept here is what every thread's copy
    // must equal.
    std::vector<uint8_t> reference(288);
    ASSERT_EQ(hueModule().vfExpress(reference.data()), 1);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([i, &reference, &wrong] {
            std::vector<uint8_t> buffer(288);
            for (int n = 0; n < 5000; ++n) {
                // The fill changes with n, so a byte that vfExpress leaves unwritten differs from
                // the reference in most passes instead of matching by chance.
                buffer.assign(288, uint8_t(n));
                // The call with a null pointer must also give 1, and here it runs while other
                // threads are filling their buffers.
                if (hueModule().vfExpress(nullptr) != 1 || hueModule().vfExpress(buffer.data()) != 1 ||
                    buffer != reference)
                    ++wrong[i];
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(wrong[i], 0) << "thread " << i;
}

} // namespace
