// A bounded queue between two threads of a job's pipeline: the producer
// waits while it is full, the consumer while it is empty. Closing it lets the
// consumer drain what is left; stopping it wakes both sides at once (a stage
// failed), and neither takes nor gives anything after. A signal that stops
// the job (interrupt.h) counts as a stop: the waits look for it a few times
// a second, since the handler cannot wake them.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

#include "linux/huevideo/interrupt.h"

template <typename T>
class StageQueue {
public:
    explicit StageQueue(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // False once the queue is stopped; `item` is then left with the caller.
    bool push(T& item) {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!notFull_.wait_for(hold, kLook, [&] { return stopped_ || items_.size() < capacity_; }))
            if (interrupted())
                return false;
        if (stopped_)
            return false;
        items_.push_back(std::move(item));
        notEmpty_.notify_one();
        return true;
    }
    // False at the end: closed and drained, or stopped.
    bool pop(T& item) {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!notEmpty_.wait_for(hold, kLook, [&] { return stopped_ || closed_ || !items_.empty(); }))
            if (interrupted())
                return false;
        if (stopped_ || items_.empty())
            return false;
        item = std::move(items_.front());
        items_.pop_front();
        notFull_.notify_one();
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
        notFull_.notify_all();
    }

private:
    static constexpr std::chrono::milliseconds kLook{50};
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable notEmpty_, notFull_;
    std::deque<T> items_;
    bool closed_ = false, stopped_ = false;
};
