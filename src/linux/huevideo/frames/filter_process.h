// The one host program process of a job: `vfhost render hue.vft ... --raw
// WxH - -` under Wine, frames in over its standard input and out over its
// standard output. One thread writes frames in while another reads results
// out, so neither side's pipe can fill while the other waits.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "linux/huevideo/frames/key_list_file.h"

struct FilterRequest {
    std::string hostBuild;   // wine-run beside bin/vfhost.exe (a win32 tree) or vfhost.exe (installed)
    std::string keys;        // in the form parseKeyList reads; empty for the filter's own
    std::string keysFile;    // a file holding `keys`, given to the host program instead of them
    uint32_t clipFrames = 0; // the clip's length, which places the filter's own keys (0: not given)
    int width = 0, height = 0;
    int bitsPerPixel = 24; // 24: bgr24; 32: bgra, the fourth byte carried
    bool timed = false;    // every frame preceded by its key time
    std::string ring;      // a file of frame slots both sides map; the pipes then carry slot numbers
    int threads = 0;       // the host program's workers; 0: its default
};

// The host program of a win32 build tree (bin/vfhost.exe) or of an
// installed tree (vfhost.exe, beside wine-run).
std::string hostProgramIn(const std::string& hostBuild);

// The environment the process is started with: `environment` (the job's
// own) with VFHOST_PROGRESS=0 in place of any value it had.
std::vector<std::string> hostEnvironment(char* const* environment);

// The command line the process is started with, for messages and tests:
// the keys themselves, or "@" and the file that holds them.
std::vector<std::string> filterCommand(const FilterRequest& request);

class FilterProcess {
public:
    // `subject` names the input in messages.
    FilterProcess(const FilterRequest& request, const std::string& subject);
    // Ends the process if it still runs (the job failed) and waits for it.
    ~FilterProcess();
    FilterProcess(const FilterProcess&) = delete;
    FilterProcess& operator=(const FilterProcess&) = delete;

    size_t frameBytes() const { return frameBytes_; }
    // One frame of frameBytes() at key time `time` (the time is sent only
    // for a timed stream). A failure at the stage "filter" if the process
    // stopped reading.
    void send(uint32_t time, const uint8_t* frame);
    // No more frames: closes the process's input.
    void finishInput();
    // The next result, false at the end of the results. Call from one
    // thread only (the reading side).
    bool receive(uint8_t* frame);
    // With a ring: the frame in slot `slot` at key time `time`, and the next
    // slot whose frame has been filtered (false at the end of the results).
    void sendSlot(uint32_t time, uint32_t slot);
    bool receiveSlot(uint32_t& slot);
    // Waits for the process to end; a failure at the stage "filter" with
    // the host program's own words if it did not end well.
    void wait();
    // Whether finishInput() was called: an end of the results before it is
    // the host program's failure, not the stream's end.
    bool inputFinished() const { return inputFinished_; }
    // The host program ended before it gave back what it was sent (it could
    // not start, or it stopped): a failure at the stage "filter" with its
    // status and its own last line. Every wait for it is bounded.
    [[noreturn]] void failEnded();
    // Ends the process now (the job failed); the reading side then sees the
    // end of the results.
    void stop();
    // Asks the process to end without waiting (from the reading side, when
    // it cannot take results any more).
    void terminate();
    // Ends every wait on the pipes, now and after (the job failed or is
    // stopping): a receive gives the end of the results and a send fails,
    // whether or not the host program or a process under it still holds
    // the pipes. From any thread. (A process started with no descriptor to
    // spare for the event is let go only by its own end.)
    void abandon();

private:
    // Until `fd` is ready for `events`; false once the process was abandoned,
    // a stopping signal came, or the process ended with `fd` not ready.
    bool waitFor(int fd, short events);
    // Whether the process has ended of itself, before the job let it go
    // (it may not have been waited for yet).
    bool hostEnded() const;
    // Lets go of the host program's input (it reads its end) but keeps the
    // descriptor's number until the object goes: another thread may be
    // writing to it or waiting on it, and a number freed under it could be
    // taken by a file the job opens next, which that write would then reach.
    void releaseInput();
    // A write the job's stop (or a stopping signal) cut short.
    [[noreturn]] void failStopped();
    void writeAll(const uint8_t* bytes, size_t count);
    bool readAll(uint8_t* bytes, size_t count);
    void collectErrors();
    // Waits up to `seconds` for the process to end, then kills it, and
    // then (for at most a second: a process the host program left may hold
    // the pipe) for the rest of its standard error; its status, as waitpid
    // gives it. From any thread; the first call does the waiting.
    int endProcess(double seconds);
    // `what`, and the host program's last line if it said one.
    std::string lastWords(const std::string& what) const;
    // Whether the host program's first answer is there to read; false once
    // the first-answer bound has passed (silent_) or the job is stopping.
    bool firstAnswerCame();

    std::string subject_;
    std::unique_ptr<KeyListFile> keysFile_; // a long key list, for as long as the process may read it
    size_t frameBytes_;
    bool timed_;
    std::atomic<pid_t> pid_{-1};
    int toHost_ = -1, fromHost_ = -1, hostErrors_ = -1;
    std::atomic<bool> inputFinished_{false}, silent_{false};
    // Set before the job signals or abandons the process, so that a write
    // it cuts short tells the job's stop, not the host program's end.
    std::atomic<bool> letGo_{false};
    std::mutex inputLock_;
    bool inputReleased_ = false; // under inputLock_
    std::chrono::steady_clock::time_point started_;
    bool answered_ = false; // by the reading side only
    std::mutex endLock_;
    int status_ = 0;
    std::atomic<std::chrono::steady_clock::rep> stopReadingAt_{0};
    int wake_ = -1;      // an eventfd: readable once abandoned
    int interrupt_ = -1; // interruptEvent(), the job's
    int exited_ = -1;    // the process's own descriptor (a pidfd): readable once it has ended
    std::thread errorReader_;
    std::string errors_;
};
