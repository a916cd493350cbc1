// The host program's frames in flight, driven with frames of its own: every
// frame comes out once and in order whichever worker took it, no more frames
// are held than the ring has slots, and a failure anywhere stops the job with
// the earliest frame's message and nothing after it put out.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "host/vfhost/frame_pipeline.h"
#include "host/vfhost/host_failure.h"

namespace {

// Frames of 8 bytes, each filled with its index; fails at `failAt`.
class CountingSource : public FrameSource {
public:
    CountingSource(uint64_t frames, uint64_t failAt = UINT64_MAX) : frames_(frames), failAt_(failAt) {}
    bool next(FrameSlot& slot) override {
        if (slot.index == failAt_)
            fail("source: cut at frame " + std::to_string(slot.index));
        if (slot.index >= frames_)
            return false;
        slot.buffer.assign(8, static_cast<uint8_t>(slot.index));
        slot.in = slot.out = slot.buffer.data();
        slot.time = static_cast<uint32_t>(slot.index * 3);
        ++read;
        const int now = ++inFlight;
        int seen = mostInFlight.load();
        while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
        }
        return true;
    }
    void release(FrameSlot&) override { --inFlight; }

    std::atomic<int> inFlight{0}, mostInFlight{0};
    std::atomic<uint64_t> read{0};

private:
    uint64_t frames_, failAt_;
};

class RecordingSink : public FrameSink {
public:
    void prepare(FrameSlot&) override {}
    void put(FrameSlot& slot) override {
        put_.push_back(slot.index);
        bytes.push_back(slot.out[0]);
    }
    std::vector<uint64_t> put_;
    std::vector<uint8_t> bytes;
};

// Frames take uneven times, so that workers finish them out of order.
void unevenDelay(uint64_t index) {
    Sleep(static_cast<DWORD>((index * 7919) % 5));
}

TEST(FramePipeline, FramesComeOutOnceAndInOrderWithinTheRing) {
    for (unsigned threads : {1u, 3u, 8u}) {
        const PipelineShape shape = pipelineShapeFor(threads, 8);
        EXPECT_EQ(shape.workers, threads);
        CountingSource source(120);
        RecordingSink sink;
        std::atomic<int> workersBusy[8] = {};
        std::atomic<bool> overlapped{false};
        const FrameFilter filter = [&](FrameSlot& slot, unsigned worker) {
            if (workersBusy[worker]++ != 0)
                overlapped = true; // one worker's run had two frames at once
            unevenDelay(slot.index);
            slot.out[0] = static_cast<uint8_t>(slot.time); // in place, as a stream's frame is
            --workersBusy[worker];
        };
        std::vector<uint64_t> told;
        const uint64_t frames = runFramePipeline(source, sink, filter, shape, [&](uint64_t n) { told.push_back(n); });
        EXPECT_EQ(frames, 120u);
        ASSERT_EQ(sink.put_.size(), 120u) << threads << " threads";
        for (uint64_t k = 0; k < 120; ++k) {
            EXPECT_EQ(sink.put_[k], k);
            EXPECT_EQ(sink.bytes[k], static_cast<uint8_t>(k * 3)) << "frame " << k << " filtered at its time";
            EXPECT_EQ(told[k], k + 1);
        }
        EXPECT_FALSE(overlapped);
        EXPECT_LE(source.mostInFlight.load(), static_cast<int>(shape.slots));
        EXPECT_EQ(source.inFlight.load(), 0) << "every frame released";
    }
}

// The worker thread of a frame whose filter is about to fail, told to
// another worker, which can wait for it to end: a worker ends right after
// the pipeline has taken its failure.
class LaterWorker {
public:
    LaterWorker() : told_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~LaterWorker() {
        if (thread_)
            CloseHandle(thread_);
        CloseHandle(told_);
    }
    void tell() {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread_, SYNCHRONIZE, FALSE, 0);
        SetEvent(told_);
    }
    // False when either wait runs out (10 s each).
    bool waitUntilEnded() {
        return WaitForSingleObject(told_, 10000) == WAIT_OBJECT_0 && thread_ &&
               WaitForSingleObject(thread_, 10000) == WAIT_OBJECT_0;
    }

private:
    HANDLE told_;
    HANDLE thread_ = nullptr;
};

TEST(FramePipeline, TheEarliestFailureEndsTheJobAndNothingAfterItIsPut) {
    struct Case {
        uint64_t sourceFailsAt;
        std::vector<uint64_t> filterFailsAt; // the first one fails last
        const char* message;
        uint64_t putBefore;
    } cases[] = {
        {30, {}, "source: cut at frame 30", 30},
        {30, {12}, "filter: frame 12", 12},
        {30, {12, 13}, "filter: frame 12", 12}, // frame 13 stops the job first
        {UINT64_MAX, {12}, "filter: frame 12", 12},
    };
    for (const Case& c : cases) {
        CountingSource source(100000, c.sourceFailsAt);
        const PipelineShape shape = pipelineShapeFor(6, 8);
        RecordingSink sink;
        // With two failures the later frame's comes first: its worker ends
        // once the pipeline has taken its failure, and only then does the
        // earlier frame fail.
        LaterWorker later;
        bool waitedOut = false;
        const FrameFilter filter = [&](FrameSlot& slot, unsigned) {
            for (uint64_t at : c.filterFailsAt)
                if (slot.index == at) {
                    if (c.filterFailsAt.size() > 1 && at == c.filterFailsAt.front())
                        waitedOut = !later.waitUntilEnded();
                    else if (c.filterFailsAt.size() > 1)
                        later.tell();
                    fail("filter: frame " + std::to_string(at));
                }
            unevenDelay(slot.index);
        };
        std::string thrown;
        try {
            runFramePipeline(source, sink, filter, shape, [](uint64_t) {});
        } catch (const HostFailure& failure) {
            thrown = failure.what();
        }
        EXPECT_FALSE(waitedOut) << "waited 10 s for the worker of frame " << c.filterFailsAt.back() << " to end";
        EXPECT_EQ(thrown, c.message);
        EXPECT_LE(sink.put_.size(), c.putBefore) << c.message;
        for (size_t k = 0; k < sink.put_.size(); ++k)
            EXPECT_EQ(sink.put_[k], k);
        EXPECT_LE(source.read.load(), c.putBefore + shape.slots) << "stopped, not read to the end";
    }
}

TEST(FramePipeline, TheRingStaysWithinWhatA32BitProcessCanHold) {
    const struct {
        unsigned threads;
        uint64_t slotBytes;
        bool streamed;
        unsigned workers, slots;
    } cases[] = {
        {4, 12441600, false, 4, 10},         // 1080p bgr24, mapped both ways: twice the workers and two
        {4, 12441600, true, 4, 6},           // the same from a stream: the workers' and the two ends'
        {15, 2 * 132710400ull, false, 2, 3}, // 8K bgra: as many as fit
        {15, 2 * 132710400ull, true, 2, 3},
        {4, 3ull << 30, false, 1, 2}, // larger than the budget: one at a time, and the next read
    };
    for (const auto& c : cases) {
        const PipelineShape shape = pipelineShapeFor(c.threads, c.slotBytes, c.streamed);
        EXPECT_EQ(shape.workers, c.workers) << c.slotBytes;
        EXPECT_EQ(shape.slots, c.slots) << c.slotBytes;
    }
}

} // namespace
