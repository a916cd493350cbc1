// A bounded queue between threads of a job's pipeline: a producer waits
// while it is full, the consumer while it is empty. Closing it lets the
// consumer drain what is left; stopping it wakes every side at once (a stage
// failed), and none takes or gives anything after. A signal that stops the
// job (interrupt.h) counts as a stop: the waits sleep until something
// changes, the signal included (InterruptWake notifies them).
//
// Several workers of one stage may fill it in the stream's order instead
// (pushAt): each item has its place (0, 1, 2, ...), and a push waits until
// every earlier item is in, so the consumer takes them in order whichever
// worker finished first. A queue is filled one way or the other, not both.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "linux/huevideo/job/interrupt.h"

template <typename T>
class StageQueue {
public:
    explicit StageQueue(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // False once the queue is stopped; `item` is then left with the caller.
    bool push(T& item) {
        std::unique_lock<std::mutex> hold(mutex_);
        return waitFor(hold, room_, [&] { return items_.size() < capacity_; }) && append(item);
    }
    // The item at `place` in the stream's order; false once the queue is
    // stopped, `item` then left with the caller.
    bool pushAt(uint64_t place, T& item) {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!waitFor(hold, room_, [&] { return place == next_ && items_.size() < capacity_; }))
            return false;
        ++next_;
        return append(item);
    }
    // False at the end: closed and drained, or stopped.
    bool pop(T& item) {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!waitFor(hold, notEmpty_, [&] { return closed_ || !items_.empty(); }) || items_.empty())
            return false;
        item = std::move(items_.front());
        items_.pop_front();
        // The worker of the next place may be among several waiting.
        room_.notify_all();
        return true;
    }
    // No more items will come.
    void close() {
        std::lock_guard<std::mutex> hold(mutex_);
        closed_ = true;
        notEmpty_.notify_all();
    }
    // Whether stop() was called: a pop that gave false then means a failure,
    // not the end.
    bool stopped() {
        std::lock_guard<std::mutex> hold(mutex_);
        return stopped_;
    }
    void stop() {
        std::lock_guard<std::mutex> hold(mutex_);
        stopped_ = true;
        notEmpty_.notify_all();
        room_.notify_all();
    }

private:
    // Waits until `ready`, a stop or a stopping signal; true for `ready`, not
    // stopped.
    template <typename Ready>
    bool waitFor(std::unique_lock<std::mutex>& hold, std::condition_variable& change, Ready ready) {
        change.wait(hold, [&] { return stopped_ || ready() || interrupted(); });
        return !stopped_ && ready();
    }
    bool append(T& item) {
        items_.push_back(std::move(item));
        room_.notify_all();
        notEmpty_.notify_one();
        return true;
    }

    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable notEmpty_, room_;
    std::deque<T> items_;
    uint64_t next_ = 0;
    bool closed_ = false, stopped_ = false;
    // Last: made after what it notifies, and gone before it.
    const InterruptWake wake_{[this] {
        std::lock_guard<std::mutex> hold(mutex_);
        notEmpty_.notify_all();
        room_.notify_all();
    }};
};
