// The host program's process as the job starts and waits on it, with a
// shell script standing in for wine-run: what its environment holds, what a
// failed pipe leaves open, and that a stop or a stopping signal ends the
// waits on its pipes even while a process under it still holds them.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "linux/huevideo/frames/filter_process.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"
#include "own_process.h"
#include "remove_tree.h"

namespace {

constexpr auto kBound = std::chrono::seconds(20);

// A host tree whose wine-run is `script`, and a vfhost.exe beside it.
struct FakeHost {
    std::string dir;
    explicit FakeHost(const std::string& script) {
        char name[] = "/tmp/huevideo-fake-host-XXXXXX";
        const char* made = mkdtemp(name);
        EXPECT_NE(made, nullptr);
        dir = made != nullptr ? made : "/nonexistent";
        write("wine-run", "#!/bin/sh\n" + script);
        chmod((dir + "/wine-run").c_str(), 0755);
        write("vfhost.exe", "");
    }
    ~FakeHost() { removeTree(dir); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir + "/" + name) << text; }
    std::string read(const std::string& name) const {
        std::stringstream text;
        text << std::ifstream(dir + "/" + name).rdbuf();
        return text.str();
    }
    FilterRequest request(int width, int height) const {
        FilterRequest r;
        r.hostBuild = dir;
        r.width = width;
        r.height = height;
        return r;
    }
};

std::set<int> openDescriptors() {
    std::set<int> fds;
    for (int fd = 0; fd < 1024; ++fd)
        if (fcntl(fd, F_GETFD) != -1)
            fds.insert(fd);
    return fds;
}

// The lowest descriptor limit under which exactly `free` numbers are unused.
rlim_t limitLeaving(int free) {
    int unused = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        if (unused == free)
            return rlim_t(fd);
        if (fcntl(fd, F_GETFD) == -1)
            ++unused;
    }
    return 1024;
}

// A host program that ends on SIGTERM (or, with `then` "exit N", ends by
// itself) but leaves behind a process holding its standard input and
// output, which ignores SIGTERM, as a Wine process may. Its number is
// written to the FIFO `holder` once it runs.
std::string holdingScript(const std::string& dir, const std::string& then = "exec sleep 60") {
    // (A shell gives a command in the background /dev/null for its input,
    // before its own redirections: the input goes by another number.)
    return "exec 3<&0\n"
           "( trap '' TERM; exec sleep 60 ) <&3 3<&- 2>/dev/null &\n"
           "exec 3<&-\n"
           "echo $! > '" +
           dir + "/holder'\n" + then + "\n";
}

// The holder's number, once the script has written it; -1 if it did not
// within the bound.
pid_t holderOf(const FakeHost& host) {
    const int fifo = open((host.dir + "/holder").c_str(), O_RDONLY | O_NONBLOCK);
    if (fifo < 0)
        return -1;
    std::string text;
    pollfd wait = {fifo, POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        const int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
        if (poll(&wait, 1, left > 0 ? left : 0) <= 0)
            break;
        char buffer[32];
        const ssize_t n = read(fifo, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, size_t(n));
    }
    close(fifo);
    return text.find('\n') == std::string::npos ? -1 : pid_t(std::atoi(text.c_str()));
}

// `frame` handed in as the job's first, on a thread of its own: the line of
// the failure that ended it, or "(sent)".
std::future<std::string> handingIn(FilterProcess& process, const std::vector<uint8_t>& frame) {
    return std::async(std::launch::async, [&process, &frame] {
        try {
            process.send(0, frame.data());
            return std::string("(sent)");
        } catch (const JobFailure& failure) {
            return std::string(failure.what());
        }
    });
}

} // namespace

// The job's own environment is read by its threads and never changed; the
// host program gets it with VFHOST_PROGRESS=0 in place of the user's value.
TEST(FilterProcess, TheHostProgramGetsTheJobsEnvironmentWithProgressOff) {
    FakeHost host("env > \"$(dirname \"$0\")/env\"\n");
    ASSERT_EQ(setenv("VFHOST_PROGRESS", "1", 1), 0);
    ASSERT_EQ(setenv("HUEVIDEO_TEST_PASSED_ON", "a b=c", 1), 0);
    {
        FilterProcess process(host.request(2, 2), "clip.mkv");
        process.wait();
    }
    EXPECT_STREQ(getenv("VFHOST_PROGRESS"), "1") << "the job's own environment was changed";
    std::vector<std::string> progress, passed;
    std::istringstream lines(host.read("env"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("VFHOST_PROGRESS=", 0) == 0)
            progress.push_back(line);
        if (line.rfind("HUEVIDEO_TEST_PASSED_ON=", 0) == 0)
            passed.push_back(line);
    }
    EXPECT_EQ(progress, std::vector<std::string>{"VFHOST_PROGRESS=0"});
    EXPECT_EQ(passed, std::vector<std::string>{"HUEVIDEO_TEST_PASSED_ON=a b=c"});
    unsetenv("VFHOST_PROGRESS");
    unsetenv("HUEVIDEO_TEST_PASSED_ON");
}

// Out of descriptors at the first, second or third pipe: one line, and
// every descriptor made before is closed.
TEST(FilterProcess, NoDescriptorIsLeftOpenWhereOneCannotBeMade) {
    FakeHost host("exit 0\n");
    rlimit before = {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    for (int free : {0, 2, 4}) {
        const std::set<int> open = openDescriptors();
        rlimit tight = before;
        tight.rlim_cur = limitLeaving(free);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        std::exception_ptr failed;
        try {
            FilterProcess process(host.request(2, 2), "clip.mkv");
        } catch (...) {
            failed = std::current_exception();
        }
        // The sanitizers' own checks may need a descriptor: none is looked
        // at before the limit is lifted.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
        std::string said = "(started)";
        try {
            if (failed)
                std::rethrow_exception(failed);
        } catch (const JobFailure& failure) {
            said = failure.what();
        }
        EXPECT_EQ(said, "clip.mkv: filter: no pipe for the host program (Too many open files)") << free << " free";
        EXPECT_EQ(openDescriptors(), open) << "descriptors left open with " << free << " free";
    }
}

// A host program that has gone, leaving a process that holds its pipes: a
// stop lets go of a thread waiting for a result and of one waiting to hand
// in a frame (larger than the pipe holds).
TEST(FilterProcess, AStopEndsWaitsOnPipesThatAnotherProcessHolds) {
    FakeHost host("");
    ASSERT_EQ(mkfifo((host.dir + "/holder").c_str(), 0600), 0);
    host.write("wine-run", "#!/bin/sh\n" + holdingScript(host.dir));
    std::signal(SIGPIPE, SIG_IGN); // as the job does: a write to a closed pipe fails
    FilterProcess process(host.request(1024, 1024), "clip.mkv");
    const pid_t holder = holderOf(host);
    ASSERT_GT(holder, 0) << "the stand-in host program did not start";
    std::vector<uint8_t> frame(process.frameBytes()), result(process.frameBytes());
    auto received = std::async(std::launch::async, [&] { return process.receive(result.data()); });
    auto sent = handingIn(process, frame);
    process.terminate();
    process.abandon();
    const bool receiveEnded = received.wait_for(kBound) == std::future_status::ready;
    const bool sendEnded = sent.wait_for(kBound) == std::future_status::ready;
    kill(holder, SIGKILL); // lets a wait that the stop did not end go too
    EXPECT_TRUE(receiveEnded) << "the wait for a result outlived the stop";
    EXPECT_TRUE(sendEnded) << "the wait to hand in a frame outlived the stop";
    EXPECT_FALSE(received.get()) << "a result was read from a host program that gave none";
    EXPECT_EQ(sent.get(), "clip.mkv: filter: the job stopped before the host program took every frame");
}

// The host program ends by itself while a frame is being handed in, a
// process under it still holding its pipes, and the reading side fails the
// job on that end (as the pipeline does) while the write may be under way:
// both tell the host program's end, and no descriptor number the write may
// be using is freed before the process object goes (a number freed under
// it could go to a file the job opens next, which the write would reach).
TEST(FilterProcess, AnEndSeenWhileAFrameIsHandedInFreesNoNumberTheWriteUses) {
    FakeHost host("");
    ASSERT_EQ(mkfifo((host.dir + "/holder").c_str(), 0600), 0);
    host.write("wine-run", "#!/bin/sh\n" + holdingScript(host.dir, "exit 3"));
    std::signal(SIGPIPE, SIG_IGN);
    interruptEvent(); // the job's, made once and kept: not the process's
    const std::set<int> before = openDescriptors();
    const std::string ended = "clip.mkv: filter: the host program ended before it gave back its frames (status 3)";
    std::string received = "(no failure)";
    {
        FilterProcess process(host.request(1024, 1024), "clip.mkv");
        const pid_t holder = holderOf(host);
        ASSERT_GT(holder, 0) << "the stand-in host program did not start";
        std::set<int> its;
        for (int fd : openDescriptors())
            if (before.count(fd) == 0)
                its.insert(fd);
        std::vector<uint8_t> frame(process.frameBytes()), result(process.frameBytes());
        auto sent = handingIn(process, frame);
        EXPECT_FALSE(process.receive(result.data())) << "a result was read from a host program that gave none";
        try {
            process.failEnded();
        } catch (const JobFailure& failure) {
            received = failure.what();
        }
        std::set<int> stillTaken;
        for (int fd : its)
            if (fcntl(fd, F_GETFD) != -1)
                stillTaken.insert(fd);
        EXPECT_EQ(stillTaken, its) << "a number of the process's was freed while a write may use it";
        const bool sendEnded = sent.wait_for(kBound) == std::future_status::ready;
        kill(holder, SIGKILL); // lets a wait that the end did not end go too
        EXPECT_TRUE(sendEnded) << "the wait to hand in a frame outlived the host program";
        EXPECT_EQ(sent.get(), ended);
    }
    EXPECT_EQ(received, ended);
    EXPECT_EQ(openDescriptors(), before) << "descriptors left open once the process object went";
}

// A host program that ends while a process it left goes on writing to its
// standard error without a pause (as a Wine process stuck on one message
// may): its last words are taken for a moment only, and the job's failure
// comes within its bound.
TEST(FilterProcess, LastWordsTakeAMomentWhileALeftProcessWritesOn) {
    FakeHost host("( trap '' TERM; exec yes noise ) >&2 &\n"
                  "echo $! > \"$(dirname \"$0\")/talker\"\n"
                  "exit 3\n");
    std::string said = "(no failure)";
    auto failed = std::async(std::launch::async, [&] {
        FilterProcess process(host.request(2, 2), "clip.mkv");
        std::vector<uint8_t> result(process.frameBytes());
        if (process.receive(result.data()))
            return std::string("(a result)");
        try {
            process.failEnded();
        } catch (const JobFailure& failure) {
            return std::string(failure.what());
        }
        return std::string("(no failure)");
    });
    const bool ended = failed.wait_for(kBound) == std::future_status::ready;
    const pid_t talker = pid_t(std::atoi(host.read("talker").c_str()));
    if (talker > 0)
        kill(talker, SIGKILL); // lets a wait that did not end go too
    EXPECT_TRUE(ended) << "the wait for the host program's last words outlived its bound";
    said = failed.get();
    EXPECT_EQ(said.rfind("clip.mkv: filter: the host program ended before it gave back its frames (status 3)", 0), 0u)
        << said;
}

// A stopping signal reaches the thread that takes it; a thread that blocks
// it (as every stage of the pipeline does), waiting for the host program's
// result, still sees it and gives the end of the results. In a process of
// its own, since a signal taken stays noted.
TEST(FilterProcess, AStoppingSignalEndsAWaitOnAThreadThatBlocksIt) {
    FakeHost host("");
    ASSERT_EQ(mkfifo((host.dir + "/holder").c_str(), 0600), 0);
    host.write("wine-run", "#!/bin/sh\n" + holdingScript(host.dir));
    const std::string told = toldByOwnProcess(
        [&host] {
            installInterruptHandlers();
            char outcome = 'x';
            pid_t holder = -1;
            {
                FilterProcess process(host.request(4, 4), "clip.mkv");
                holder = holderOf(host);
                std::vector<uint8_t> result(process.frameBytes());
                auto received = std::async(std::launch::async, [&] {
                    blockInterruptsOnThisThread();
                    return process.receive(result.data());
                });
                kill(getpid(), SIGINT); // taken by this thread, the only one that does not block it
                if (holder <= 0)
                    outcome = 's'; // the stand-in did not start
                else if (received.wait_for(kBound) != std::future_status::ready)
                    outcome = 'w'; // still waiting
                else
                    outcome = received.get() ? 'r' : 'e'; // e: the end of the results, as it should be
                if (holder > 0)
                    kill(holder, SIGKILL);
            }
            return std::string(1, outcome);
        },
        3 * kBound);
    EXPECT_EQ(told, "e") << "s: the stand-in did not start; w: the wait outlived the signal; r: a result came; "
                            "?: the test's process did not report";
}
