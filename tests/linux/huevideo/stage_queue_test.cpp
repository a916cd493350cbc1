// A stage queue that workers fill in the stream's order: items come out in
// that order whichever worker finishes first, and a stop frees a worker
// waiting for its turn. A stopping signal ends a wait that sleeps until it
// comes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "linux/huevideo/frames/stage_queue.h"
#include "linux/huevideo/job/interrupt.h"
#include "own_process.h"

namespace {

// Workers that take places from a shared counter and push them after a
// delay that makes later places ready first, through a queue of
// `capacity`; the consumer's sequence.
std::vector<uint64_t> drainFromWorkers(int workers, size_t capacity, uint64_t items) {
    StageQueue<uint64_t> queue(capacity);
    std::atomic<uint64_t> next{0};
    std::atomic<int> left{workers};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (uint64_t place = next++; place < items; place = next++) {
                // Even places are slow: the odd one after each is ready first.
                if (place % 2 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200 + 50 * w));
                uint64_t item = place;
                if (!queue.pushAt(place, item))
                    return;
            }
            if (--left == 0)
                queue.close();
        });
    std::vector<uint64_t> seen;
    uint64_t item = 0;
    while (queue.pop(item))
        seen.push_back(item);
    for (std::thread& t : threads)
        t.join();
    return seen;
}

TEST(StageQueueInOrder, GivesItemsInTheirPlacesWhicheverWorkerIsFirst) {
    struct Case {
        int workers;
        size_t capacity;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{4, 2}, Case{7, 3}}) {
        const uint64_t items = 200;
        const std::vector<uint64_t> seen = drainFromWorkers(c.workers, c.capacity, items);
        ASSERT_EQ(seen.size(), items) << c.workers << " workers, room for " << c.capacity;
        for (uint64_t i = 0; i < items; ++i)
            ASSERT_EQ(seen[i], i) << c.workers << " workers, room for " << c.capacity;
    }
}

// Whether thread `tid` of this process sleeps in the kernel (state S):
// for a worker that does nothing but push, that is the queue's wait.
bool asleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t nameEnd = text.rfind(')'); // the state follows the name, which may hold spaces
    return nameEnd != std::string::npos && nameEnd + 2 < text.size() && text[nameEnd + 2] == 'S';
}

// Until both threads have told their ids and sleep, at most 10 s; false when that runs out.
bool untilBothAsleep(const std::atomic<pid_t> (&tids)[2]) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(tids[0] && tids[1] && asleep(tids[0]) && asleep(tids[1])))
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::yield();
    return true;
}

TEST(StageQueueInOrder, StopFreesAWorkerWaitingForItsTurnOrForRoom) {
    StageQueue<int> queue(1);
    int first = 0;
    ASSERT_TRUE(queue.pushAt(0, first));
    std::atomic<int> refused{0};
    // Place 1 waits for room (the queue is full); place 2 for its turn.
    std::atomic<pid_t> tids[2] = {};
    std::vector<std::thread> waiting;
    for (uint64_t place : {uint64_t(1), uint64_t(2)})
        waiting.emplace_back([&, place] {
            tids[place - 1] = gettid();
            int item = int(place);
            if (!queue.pushAt(place, item) && item == int(place))
                ++refused;
        });
    // Stopped only once both wait in the queue: a stop that came first would
    // refuse them at once, and show nothing of a waiting worker freed.
    const bool bothWaiting = untilBothAsleep(tids);
    queue.stop();
    for (std::thread& t : waiting)
        t.join();
    ASSERT_TRUE(bothWaiting) << "waited 10 s for both workers to wait in the queue";
    EXPECT_EQ(refused, 2); // both refused, each item left with its worker
    int item = 0;
    EXPECT_FALSE(queue.pop(item));
    EXPECT_TRUE(queue.stopped());
}

// How many times thread `tid` of this process has gone to sleep of itself.
long voluntarySwitches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// A consumer waiting for an item and a producer waiting for room, each on a
// thread that blocks the signal as the pipeline's stages do: a SIGINT ends
// both waits, neither taking nor giving anything, and until it comes they
// sleep (a wait that looked for the signal now and then woke 20 times a
// second). In a process of its own, since a signal taken stays noted.
TEST(StageQueueSignal, AStoppingSignalEndsWaitsThatSleepUntilItComes) {
    constexpr auto kBound = std::chrono::seconds(10);
    const std::string told = toldByOwnProcess(
        [kBound] {
            installInterruptHandlers();
            StageQueue<int> empty(1), full(1);
            int first = 0;
            full.push(first);
            std::atomic<pid_t> tids[2] = {};
            auto popped = std::async(std::launch::async, [&] {
                blockInterruptsOnThisThread();
                tids[0] = gettid();
                int item = 0;
                return empty.pop(item);
            });
            auto pushed = std::async(std::launch::async, [&] {
                blockInterruptsOnThisThread();
                tids[1] = gettid();
                int item = 1;
                return full.push(item);
            });
            if (!untilBothAsleep(tids))
                return std::string("s");
            const long before[2] = {voluntarySwitches(tids[0]), voluntarySwitches(tids[1])};
            // Not a wait for anything: the span in which nothing changes.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const long woke = std::max(voluntarySwitches(tids[0]) - before[0], voluntarySwitches(tids[1]) - before[1]);
            kill(getpid(), SIGINT); // taken by this thread, the only one that does not block it
            if (popped.wait_for(kBound) != std::future_status::ready ||
                pushed.wait_for(kBound) != std::future_status::ready)
                return std::string("w");
            if (popped.get() || pushed.get())
                return std::string("t");
            // One for a thread seen asleep on its way into the wait.
            return woke > 1 ? "p: the waits woke " + std::to_string(woke) + " times in 0.3 s" : std::string("e");
        },
        3 * kBound);
    EXPECT_EQ(told, "e")
        << "s: the threads were not seen waiting in 10 s; w: a wait outlived the signal; t: an item "
           "was taken or given; p: woken with nothing to wake for; ?: the test's process did not report";
}

} // namespace
