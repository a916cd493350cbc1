#include "hostapp/frame_pipeline.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

#include "hostapp/host_failure.h"

namespace {

// A critical section, and for waiting an event of each waiting thread's own
// that wakeAll() sets. Condition variables, the system's (over its address
// waits) and the C++ runtime's alike, have been seen to crash under Wine when
// a job stops with threads waiting.
class SharedLock {
public:
    SharedLock() { InitializeCriticalSection(&section_); }
    ~SharedLock() { DeleteCriticalSection(&section_); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;
    void lock() { EnterCriticalSection(&section_); }
    void unlock() { LeaveCriticalSection(&section_); }
    // Waits, the lock held, until `ready()`; `wake` is the calling thread's
    // own auto-reset event, set by wakeAll().
    template <typename Ready>
    void waitUntil(HANDLE wake, Ready ready) {
        while (!ready()) {
            waiting_.push_back(wake);
            unlock();
            WaitForSingleObject(wake, INFINITE);
            lock();
        }
    }
    void reserveWaiters(size_t threads) { waiting_.reserve(threads); }
    // The lock held.
    void wakeAll() {
        for (HANDLE wake : waiting_)
            SetEvent(wake);
        waiting_.clear();
    }

private:
    CRITICAL_SECTION section_;
    std::vector<HANDLE> waiting_; // at most one entry per thread
};

// An auto-reset event for one thread's waits.
class WakeEvent {
public:
    WakeEvent() : handle_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        if (!handle_)
            fail("the host cannot make the events its threads wait on");
    }
    ~WakeEvent() { CloseHandle(handle_); }
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

class Holding {
public:
    explicit Holding(SharedLock& lock) : lock_(lock) { lock_.lock(); }
    ~Holding() { lock_.unlock(); }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    SharedLock& lock_;
};

// What frames in flight may hold: a 32-bit process has 2 GiB of addresses,
// and the module, the runtime and the workers' own frames need some of it.
constexpr uint64_t kInFlightBudget = 768u << 20;

// The state the three kinds of thread share, under one lock. Frame k lives
// in slot k % slots from being read until it is written.
class Pipeline {
public:
    Pipeline(FrameSource& source, FrameSink& sink, const FrameFilter& filter, PipelineShape shape,
             const std::function<void(uint64_t)>& written)
        : source_(source), sink_(sink), filter_(filter), written_(written), slots_(shape.slots),
          filtered_(shape.slots, 0) {
        lock_.reserveWaiters(shape.workers + 2);
    }

    // Each thread waits on an event of its own.
    void readFrames(HANDLE wake);
    void filterFrames(unsigned worker, HANDLE wake);
    void writeFrames(HANDLE wake);

    // The frames read, once every thread has stopped; throws the failure.
    uint64_t result() const {
        if (failedAt_ != UINT64_MAX)
            throw HostFailure(failure_);
        return read_;
    }
    void stopWith(uint64_t frame, const std::string& what) {
        Holding hold(lock_);
        if (frame < failedAt_) {
            failedAt_ = frame;
            failure_ = what;
        }
        stopped_ = true;
        lock_.wakeAll();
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

    SharedLock lock_;
    uint64_t read_ = 0;    // frames in their slots
    uint64_t claimed_ = 0; // frames taken by workers
    uint64_t done_ = 0;    // frames written; their slots are free
    std::vector<char> filtered_; // by slot
    bool inputEnded_ = false;
    bool stopped_ = false;
    uint64_t failedAt_ = UINT64_MAX;
    std::string failure_;
};

void Pipeline::readFrames(HANDLE wake) {
    for (uint64_t k = 0;; ++k) {
        {
            Holding hold(lock_);
            lock_.waitUntil(wake, [&] { return stopped_ || k - done_ < slots_.size(); });
            if (stopped_)
                return;
        }
        FrameSlot& slot = slotOf(k);
        slot.index = k;
        bool more = false;
        if (!guarded(k, [&] {
                more = source_.next(slot);
                if (more)
                    sink_.prepare(slot);
            }))
            return;
        Holding hold(lock_);
        if (more)
            read_ = k + 1;
        else
            inputEnded_ = true;
        lock_.wakeAll();
        if (!more)
            return;
    }
}

void Pipeline::filterFrames(unsigned worker, HANDLE wake) {
    for (;;) {
        uint64_t k = 0;
        {
            Holding hold(lock_);
            lock_.waitUntil(wake, [&] { return stopped_ || claimed_ < read_ || inputEnded_; });
            if (stopped_ || claimed_ == read_)
                return; // stopped, or every frame of an ended input taken
            k = claimed_++;
        }
        if (!guarded(k, [&] { filter_(slotOf(k), worker); }))
            return;
        Holding hold(lock_);
        filtered_[k % slots_.size()] = 1;
        lock_.wakeAll();
    }
}

void Pipeline::writeFrames(HANDLE wake) {
    for (uint64_t k = 0;; ++k) {
        {
            Holding hold(lock_);
            lock_.waitUntil(wake, [&] {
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
        Holding hold(lock_);
        filtered_[k % slots_.size()] = 0;
        done_ = k + 1;
        lock_.wakeAll();
    }
}

} // namespace

PipelineShape pipelineShapeFor(unsigned threads, uint64_t slotBytes) {
    PipelineShape shape;
    const uint64_t affordable = std::max<uint64_t>(2, kInFlightBudget / std::max<uint64_t>(slotBytes, 1));
    shape.slots = static_cast<unsigned>(std::min<uint64_t>(2 * uint64_t(std::max(threads, 1u)) + 2, affordable));
    shape.workers = std::max(1u, std::min(threads, shape.slots - 1));
    return shape;
}

uint64_t runFramePipeline(FrameSource& source, FrameSink& sink, const FrameFilter& filter, PipelineShape shape,
                          const std::function<void(uint64_t)>& written) {
    Pipeline pipeline(source, sink, filter, shape, written);
    // The reader's, the writer's, then the workers'.
    std::vector<std::unique_ptr<WakeEvent>> wakes;
    for (unsigned t = 0; t < shape.workers + 2; ++t)
        wakes.push_back(std::make_unique<WakeEvent>());
    std::vector<std::thread> threads;
    try {
        threads.emplace_back([&] { pipeline.writeFrames(wakes[1]->get()); });
        for (unsigned w = 0; w < shape.workers; ++w)
            threads.emplace_back([&pipeline, &wakes, w] { pipeline.filterFrames(w, wakes[w + 2]->get()); });
    } catch (const std::exception&) {
        pipeline.stopWith(0, "the host cannot start its threads");
    }
    pipeline.readFrames(wakes[0]->get());
    for (std::thread& thread : threads)
        thread.join();
    return pipeline.result();
}

unsigned processorCount() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}
