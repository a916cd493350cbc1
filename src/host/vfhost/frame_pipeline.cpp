#include "host/vfhost/frame_pipeline.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <thread>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/interrupt.h"

namespace {

// What frames in flight may hold: a 32-bit process has 2 GiB of addresses,
// and the module, the runtime and the workers' own frames need some of it.
constexpr uint64_t kInFlightBudget = 768u << 20;

// A slim lock and its condition variables wait inside the process (under
// Wine as well), where the C++ runtime's mutexes and condition variables
// wait on kernel objects: a round trip to the Wine server for every wait
// and every wake.
class SlimLock {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    SRWLOCK* native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
public:
    // Called with `lock` held; returns with it held and `ready()` true.
    template <typename Ready>
    void wait(std::unique_lock<SlimLock>& lock, Ready ready) {
        while (!ready())
            SleepConditionVariableSRW(&condition_, lock.mutex()->native(), INFINITE, 0);
    }
    void wakeAll() { WakeAllConditionVariable(&condition_); }
    void wakeOne() { WakeConditionVariable(&condition_); }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

// The state the three kinds of thread share, under one lock. Frame k lives
// in slot k % slots from being read until it is written.
class Pipeline {
public:
    Pipeline(FrameSource& source, FrameSink& sink, const FrameFilter& filter, PipelineShape shape,
             const std::function<void(uint64_t)>& written)
        : source_(source), sink_(sink), filter_(filter), written_(written), slots_(shape.slots),
          filtered_(shape.slots, 0) {}

    void readFrames();
    void filterFrames(unsigned worker);
    void writeFrames();

    // The frames read, once every thread has stopped; throws the failure.
    uint64_t result() const {
        if (failedAt_ != UINT64_MAX)
            throw HostFailure(failure_);
        return read_;
    }
    void stopWith(uint64_t frame, const std::string& what) {
        std::lock_guard<SlimLock> hold(lock_);
        if (frame < failedAt_) {
            failedAt_ = frame;
            failure_ = what;
        }
        stopped_ = true;
        slotFreed_.wakeAll();
        frameRead_.wakeAll();
        frameFiltered_.wakeAll();
    }

private:
    // Runs one step for frame `frame`, turning what it throws into the stop.
    template <typename Step>
    bool guarded(uint64_t frame, Step step) {
        try {
            step();
            return true;
        } catch (const HostFailure& failure) {
            stopWith(frame, failure.what());
        } catch (const std::bad_alloc&) {
            stopWith(frame, "frame " + std::to_string(frame) + ": out of memory");
        }
        return false;
    }
    FrameSlot& slotOf(uint64_t frame) { return slots_[frame % slots_.size()]; }

    FrameSource& source_;
    FrameSink& sink_;
    const FrameFilter& filter_;
    const std::function<void(uint64_t)>& written_;
    std::vector<FrameSlot> slots_;

    SlimLock lock_;
    // Each kind of thread waits on its own condition, so a change wakes only
    // the threads it may let go on.
    SlimCondition slotFreed_;     // the reader waits for a free slot
    SlimCondition frameRead_;     // the workers wait for a frame to filter
    SlimCondition frameFiltered_; // the writer waits for the next frame in order
    uint64_t read_ = 0;           // frames in their slots
    uint64_t claimed_ = 0;        // frames taken by workers
    uint64_t done_ = 0;           // frames written; their slots are free
    std::vector<char> filtered_;  // by slot
    bool inputEnded_ = false;
    bool stopped_ = false;
    uint64_t failedAt_ = UINT64_MAX;
    std::string failure_;
};

void Pipeline::readFrames() {
    for (uint64_t k = 0;; ++k) {
        {
            std::unique_lock<SlimLock> hold(lock_);
            slotFreed_.wait(hold, [&] { return stopped_ || k - done_ < slots_.size(); });
            if (stopped_)
                return;
        }
        // An interrupt stops every thread here; they are joined before
        // the command unwinds.
        if (!guarded(k, throwIfInterrupted))
            return;
        FrameSlot& slot = slotOf(k);
        slot.index = k;
        bool more = false;
        if (!guarded(k, [&] {
                more = source_.next(slot);
                if (more)
                    sink_.prepare(slot);
            }))
            return;
        std::lock_guard<SlimLock> hold(lock_);
        if (more) {
            read_ = k + 1;
            frameRead_.wakeOne();
        } else {
            inputEnded_ = true;
            frameRead_.wakeAll();
            frameFiltered_.wakeAll();
        }
        if (!more)
            return;
    }
}

void Pipeline::filterFrames(unsigned worker) {
    for (;;) {
        uint64_t k = 0;
        {
            std::unique_lock<SlimLock> hold(lock_);
            frameRead_.wait(hold, [&] { return stopped_ || claimed_ < read_ || inputEnded_; });
            if (stopped_ || claimed_ == read_)
                return; // stopped, or every frame of an ended input taken
            k = claimed_++;
        }
        if (!guarded(k, [&] { filter_(slotOf(k), worker); }))
            return;
        std::lock_guard<SlimLock> hold(lock_);
        filtered_[k % slots_.size()] = 1;
        if (k == done_)
            frameFiltered_.wakeOne(); // the frame the writer waits for
    }
}

void Pipeline::writeFrames() {
    for (uint64_t k = 0;; ++k) {
        {
            std::unique_lock<SlimLock> hold(lock_);
            frameFiltered_.wait(hold, [&] {
                return stopped_ || (k < read_ && filtered_[k % slots_.size()]) || (inputEnded_ && k == read_);
            });
            if (stopped_ || k == read_)
                return;
        }
        FrameSlot& slot = slotOf(k);
        if (!guarded(k, [&] {
                sink_.put(slot);
                source_.release(slot);
                slot.outView.reset();
                written_(k + 1);
            }))
            return;
        std::lock_guard<SlimLock> hold(lock_);
        filtered_[k % slots_.size()] = 0;
        done_ = k + 1;
        slotFreed_.wakeOne();
    }
}

} // namespace

PipelineShape pipelineShapeFor(unsigned threads, uint64_t slotBytes, bool streamed) {
    PipelineShape shape;
    const uint64_t affordable = std::max<uint64_t>(2, kInFlightBudget / std::max<uint64_t>(slotBytes, 1));
    const uint64_t workers = std::max(threads, 1u);
    const uint64_t wanted = streamed ? workers + 2 : 2 * workers + 2;
    shape.slots = static_cast<unsigned>(std::min<uint64_t>(wanted, affordable));
    shape.workers = std::max(1u, std::min(threads, shape.slots - 1));
    return shape;
}

uint64_t runFramePipeline(FrameSource& source, FrameSink& sink, const FrameFilter& filter, PipelineShape shape,
                          const std::function<void(uint64_t)>& written) {
    Pipeline pipeline(source, sink, filter, shape, written);
    std::vector<std::thread> threads;
    try {
        threads.emplace_back([&] { pipeline.writeFrames(); });
        for (unsigned w = 0; w < shape.workers; ++w)
            threads.emplace_back([&pipeline, w] { pipeline.filterFrames(w); });
    } catch (const std::exception&) {
        pipeline.stopWith(0, "the host cannot start its threads");
    }
    pipeline.readFrames();
    for (std::thread& thread : threads)
        thread.join();
    return pipeline.result();
}

unsigned defaultWorkerCount() {
    return std::min(processorCount(), 8u);
}

unsigned processorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}
