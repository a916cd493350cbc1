// A bounded queue that several workers of one stage fill, each item at its
// place in the stream (0, 1, 2, ...): a push waits until every earlier item
// is in and there is room, so the consumer takes them in the stream's order
// whichever worker finished first. Closing and stopping are as for a
// StageQueue, and so are the looks for a stopping signal.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "linux/huevideo/interrupt.h"

template <typename T>
class InOrderQueue {
public:
    explicit InOrderQueue(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // False once the queue is stopped; `item` is then left with the caller.
    bool push(uint64_t place, T& item) {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!turn_.wait_for(hold, kLook, [&] { return stopped_ || (place == next_ && items_.size() < capacity_); }))
            if (interrupted())
                return false;
        if (stopped_)
            return false;
        items_.push_back(std::move(item));
        ++next_;
        // The next place's worker may be among several waiting.
        turn_.notify_all();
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
        turn_.notify_all();
        return true;
    }
    // No more items will come.
    void close() {
        std::lock_guard<std::mutex> hold(mutex_);
        closed_ = true;
        notEmpty_.notify_all();
    }
    bool stopped() {
        std::lock_guard<std::mutex> hold(mutex_);
        return stopped_;
    }
    void stop() {
        std::lock_guard<std::mutex> hold(mutex_);
        stopped_ = true;
        notEmpty_.notify_all();
        turn_.notify_all();
    }

private:
    static constexpr std::chrono::milliseconds kLook{50};
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable notEmpty_, turn_;
    std::deque<T> items_;
    uint64_t next_ = 0;
    bool closed_ = false, stopped_ = false;
};
