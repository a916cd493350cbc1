#include "linux/huevideo/frames/filter_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "linux/huevideo/job/host_limits.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/notes.h"

extern char** environ;

namespace {

// The most an unprivileged process may ask for by default.
constexpr int kPipeBytes = 1 << 20;

// Every wait for the host program is bounded. Its end once its input is
// closed and its results are all read, or once it failed; a TERM, which
// wine-run passes on and backs with a KILL after 5 s; its last words,
// once it has ended.
constexpr double kEndAfterInputSeconds = 30, kEndAfterFaultSeconds = 5, kEndAfterTermSeconds = 8;
constexpr int kLastWordsMilliseconds = 1000;
// Wine may take many seconds to start a program on a busy machine (and
// longer to make a prefix that is not there yet), but a host program that
// has not answered the first frame after this long is not coming.
constexpr int kFirstAnswerSeconds = 120;

void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The last line the host program wrote, without Wine's noise around it.
std::string lastLineOf(const std::string& text) {
    size_t end = text.find_last_not_of("\r\n ");
    if (end == std::string::npos)
        return "";
    size_t start = text.find_last_of("\r\n", end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

// How the process ended, in words.
std::string statusText(int status) {
    if (WIFEXITED(status))
        return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = sigabbrev_np(WTERMSIG(status));
        return std::string("killed by SIG") + (name != nullptr ? name : std::to_string(WTERMSIG(status)).c_str());
    }
    return "status unknown";
}

// A pipe whose ends are closed when it goes, but for those handed on.
struct Pipe {
    int read = -1, write = -1;
    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        closeFd(read);
        closeFd(write);
    }
    bool open() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    // The end, now the caller's.
    static int handOn(int& end) {
        const int fd = end;
        end = -1;
        return fd;
    }
};

// What a host program is told besides its command line.
constexpr char kProgressVariable[] = "VFHOST_PROGRESS";
// A render opens no window: its host program starts without waiting for
// Wine's desktop (wine-run).
constexpr char kNoWindowVariable[] = "HUE_WINE_NO_WINDOW";

} // namespace

std::vector<std::string> hostEnvironment(char* const* environment) {
    const std::string quiet = std::string(kProgressVariable) + "=", noWindow = std::string(kNoWindowVariable) + "=";
    std::vector<std::string> words;
    for (char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, quiet.c_str(), quiet.size()) != 0 &&
            std::strncmp(*entry, noWindow.c_str(), noWindow.size()) != 0)
            words.emplace_back(*entry);
    // The progress line is ours; the host program keeps quiet.
    words.push_back(quiet + "0");
    words.push_back(noWindow + "1");
    return words;
}

std::string hostProgramIn(const std::string& hostBuild) {
    const std::string inBuildTree = hostBuild + "/bin/vfhost.exe";
    if (access(inBuildTree.c_str(), F_OK) == 0)
        return inBuildTree;
    return hostBuild + "/vfhost.exe";
}

std::vector<std::string> filterCommand(const FilterRequest& request) {
    std::vector<std::string> command = {request.hostBuild + "/wine-run", hostProgramIn(request.hostBuild), "render",
                                        "hue.vft"};
    if (!request.keysFile.empty()) {
        // Wine sees the Linux root as drive Z:.
        command.push_back("--keys");
        command.push_back("@Z:" + request.keysFile);
    } else if (!request.keys.empty()) {
        command.push_back("--keys");
        command.push_back(request.keys);
    }
    if (request.clipFrames != 0) {
        command.push_back("--frames");
        command.push_back(std::to_string(request.clipFrames));
    }
    if (request.bitsPerPixel != 24) {
        command.push_back("--bits");
        command.push_back(std::to_string(request.bitsPerPixel));
    }
    if (request.timed)
        command.push_back("--timed");
    if (request.threads > 0) {
        command.push_back("--threads");
        command.push_back(std::to_string(request.threads));
    }
    if (!request.ring.empty()) {
        command.push_back("--ring");
        command.push_back("Z:" + request.ring); // Wine's drive for the Linux root
    }
    command.push_back("--raw");
    command.push_back(std::to_string(request.width) + "x" + std::to_string(request.height));
    command.push_back("-");
    command.push_back("-");
    return command;
}

FilterProcess::FilterProcess(const FilterRequest& request, const std::string& subject)
    : subject_(subject), frameBytes_(size_t(request.width) * size_t(request.height) * size_t(request.bitsPerPixel / 8)),
      timed_(request.timed) {
    FilterRequest told = request;
    // Fewer workers under a low limit of open files, so that Wine starts it.
    const int workers = hostWorkersWithinLimits();
    if (workers > 0 && (told.threads == 0 || told.threads > workers))
        told.threads = workers;
    if (told.keysFile.empty() && told.keys.size() > kLongestKeysArgument) {
        keysFile_ = std::make_unique<KeyListFile>(told.keys, subject);
        told.keysFile = keysFile_->path();
    }
    const std::vector<std::string> command = filterCommand(told);
    if (access(command[0].c_str(), X_OK) != 0 || access(command[1].c_str(), R_OK) != 0)
        failAt(Stage::Filter, request.hostBuild,
               "the host program is neither built nor installed there (run tools/build.sh)");
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open())
        failAt(Stage::Filter, subject, std::string("no pipe for the host program (") + std::strerror(errno) + ")");
    // The job's own ends never block: a wait for the host program is a
    // poll that a stop or a stopping signal also ends (see waitFor).
    if (fcntl(in.write, F_SETFL, O_NONBLOCK) != 0 || fcntl(out.read, F_SETFL, O_NONBLOCK) != 0)
        failAt(Stage::Filter, subject, std::string("no pipe for the host program (") + std::strerror(errno) + ")");
    // Made after the pipes: where the job has no descriptor to spare for
    // them, the host program is started all the same (and tells what it
    // lacks, if it does), and its waits end only with the pipes.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    interrupt_ = interruptEvent();
    // A frame crosses each pipe in a few large writes instead of many of the
    // default 64 KB, each of which costs the host program a wait under Wine.
    // (A system that allows less keeps the default.)
    fcntl(in.write, F_SETPIPE_SZ, kPipeBytes);
    fcntl(out.read, F_SETPIPE_SZ, kPipeBytes);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in.read, 0);
    posix_spawn_file_actions_adddup2(&files, out.write, 1);
    posix_spawn_file_actions_adddup2(&files, err.write, 2);
    // The child starts with the default signal mask and handlers.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // The child's environment is given to it whole: the job's own is read by
    // its other threads and is never changed.
    const std::vector<std::string> environment = hostEnvironment(environ);
    std::vector<char*> envp;
    for (const std::string& word : environment)
        envp.push_back(const_cast<char*>(word.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        closeFd(wake_);
        failAt(Stage::Filter, subject, command[0] + " could not be started (" + std::strerror(spawned) + ")");
    }
    pid_ = pid;
    exited_ = int(syscall(SYS_pidfd_open, pid, 0));
    if (exited_ >= 0)
        fcntl(exited_, F_SETFD, FD_CLOEXEC);
    started_ = std::chrono::steady_clock::now();
    toHost_ = Pipe::handOn(in.write);
    fromHost_ = Pipe::handOn(out.read);
    hostErrors_ = Pipe::handOn(err.read);
    errorReader_ = std::thread([this] {
        blockInterruptsOnThisThread();
        collectErrors();
    });
}

FilterProcess::~FilterProcess() {
    stop();
    closeFd(toHost_);
    closeFd(fromHost_);
    if (errorReader_.joinable())
        errorReader_.join();
    closeFd(hostErrors_);
    closeFd(wake_);
    closeFd(exited_);
}

void FilterProcess::abandon() {
    letGo_ = true;
    if (wake_ < 0)
        return; // none could be made: the host program's end ends the waits
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

bool FilterProcess::waitFor(int fd, short events) {
    // The process's own end too: a process it started may hold the pipe's
    // other end open after it has gone, and nothing would come.
    pollfd waits[4] = {{fd, events, 0}, {wake_, POLLIN, 0}, {interrupt_, POLLIN, 0}, {exited_, POLLIN, 0}};
    for (;;) {
        const int ready = poll(waits, 4, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || waits[1].revents != 0 || waits[2].revents != 0)
            return false;
        if (waits[0].revents != 0)
            return true; // ready, or the pipe's other end closed (the read or write tells which)
        if (waits[3].revents != 0)
            return false;
    }
}

bool FilterProcess::hostEnded() const {
    // (ended on its own: not after the job let it go, whose stop is told)
    pollfd ended = {exited_, POLLIN, 0};
    return !letGo_ && exited_ >= 0 && poll(&ended, 1, 0) > 0 && ended.revents != 0;
}

void FilterProcess::releaseInput() {
    std::lock_guard<std::mutex> hold(inputLock_);
    if (inputReleased_ || toHost_ < 0)
        return;
    inputReleased_ = true;
    // /dev/null open for reading in its place: a write there fails at once
    // and a wait to write ends at once, and the pipe's end is closed.
    const int spent = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (spent >= 0) {
        dup3(spent, toHost_, O_CLOEXEC);
        close(spent);
    } else {
        // (no descriptor to spare: the results' end, which cannot be written,
        // serves as well)
        dup3(fromHost_, toHost_, O_CLOEXEC);
    }
}

void FilterProcess::stop() {
    letGo_ = true;
    releaseInput();
    if (pid_ > 0)
        kill(pid_, SIGTERM);
    // wine-run ends its program within a few seconds of a TERM.
    endProcess(kEndAfterTermSeconds);
}

void FilterProcess::terminate() {
    letGo_ = true;
    const pid_t pid = pid_;
    if (pid > 0)
        kill(pid, SIGTERM);
}

void FilterProcess::collectErrors() {
    char buffer[4096];
    // Looked at after every read too: a process the host program left may
    // write to the pipe without end, and the reader would never be idle.
    const auto pastStop = [this] {
        const auto stopAt = stopReadingAt_.load();
        return stopAt != 0 && std::chrono::steady_clock::now().time_since_epoch().count() > stopAt;
    };
    for (;;) {
        if (pastStop())
            return;
        pollfd ready = {hostErrors_, POLLIN, 0};
        const int polled = poll(&ready, 1, 50);
        if (polled == 0)
            continue;
        if (polled < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        const ssize_t n = read(hostErrors_, buffer, sizeof buffer);
        if (n > 0) {
            // Enough to hold the host program's last words, not a runaway log.
            errors_.append(buffer, size_t(n));
            if (errors_.size() > 65536)
                errors_.erase(0, errors_.size() - 16384);
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

int FilterProcess::endProcess(double seconds) {
    std::lock_guard<std::mutex> hold(endLock_);
    const pid_t pid = pid_;
    if (pid > 0) {
        // The process's own descriptor, which poll() tells ready when it ends
        // (where the kernel has none, a short poll of waitpid instead).
        const int handle = int(syscall(SYS_pidfd_open, pid, 0));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int status = 0;
            const pid_t got = waitpid(pid, &status, WNOHANG);
            if (got == pid) {
                status_ = status;
                break;
            }
            if (got < 0 && errno != EINTR)
                break; // not ours to wait for any more: its status is unknown
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill(pid, SIGKILL);
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                status_ = status;
                break;
            }
            pollfd ended = {handle, POLLIN, 0};
            if (handle < 0 || poll(&ended, 1, int(std::min<long long>(left.count(), 1000))) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left.count(), 20)));
        }
        if (handle >= 0)
            close(handle);
        pid_ = -1;
    }
    if (errorReader_.joinable()) {
        // Its last words are in the pipe by now, and the pipe ends, unless
        // something the host program started still holds it: a moment to
        // read them, then the reader stops.
        stopReadingAt_ = (std::chrono::steady_clock::now() + std::chrono::milliseconds(kLastWordsMilliseconds))
                             .time_since_epoch()
                             .count();
        errorReader_.join();
    }
    return status_;
}

std::string FilterProcess::lastWords(const std::string& what) const {
    const std::string said = lastLineOf(errors_), hint = limitsHint();
    return (said.empty() ? what : what + ": " + said) + (hint.empty() ? "" : "; " + hint);
}

void FilterProcess::failEnded() {
    releaseInput();
    const bool silent = silent_;
    if (silent)
        terminate();
    const int status = endProcess(silent ? kEndAfterTermSeconds : kEndAfterFaultSeconds);
    throwIfInterrupted();
    if (silent)
        failAt(Stage::Filter, subject_,
               lastWords("the host program gave no answer in " + std::to_string(kFirstAnswerSeconds) +
                         " s of its start, and was ended (Wine may be stuck starting it)"));
    failAt(Stage::Filter, subject_,
           lastWords("the host program ended before it gave back its frames (" + statusText(status) + ")"));
}

void FilterProcess::failStopped() {
    throwIfInterrupted();
    failAt(Stage::Filter, subject_, "the job stopped before the host program took every frame");
}

void FilterProcess::writeAll(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        throwIfInterrupted();
        const ssize_t n = write(toHost_, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (!waitFor(toHost_, POLLOUT)) {
                if (hostEnded())
                    failEnded();
                failStopped();
            }
            continue;
        }
        // The job let the process go while this write was under way; else
        // the host program closed its input: it is ending, or has (one that
        // could not start, most often), and its status tells the rest.
        if (n <= 0) {
            if (letGo_)
                failStopped();
            failEnded();
        }
        bytes += n;
        count -= size_t(n);
    }
}

void FilterProcess::send(uint32_t time, const uint8_t* frame) {
    const uint8_t timeBytes[4] = {uint8_t(time), uint8_t(time >> 8), uint8_t(time >> 16), uint8_t(time >> 24)};
    if (timed_)
        writeAll(timeBytes, sizeof timeBytes);
    writeAll(frame, frameBytes_);
}

void FilterProcess::sendSlot(uint32_t time, uint32_t slot) {
    const uint8_t message[8] = {uint8_t(time), uint8_t(time >> 8), uint8_t(time >> 16), uint8_t(time >> 24),
                                uint8_t(slot), uint8_t(slot >> 8), uint8_t(slot >> 16), uint8_t(slot >> 24)};
    writeAll(timed_ ? message : message + 4, timed_ ? 8 : 4);
}

void FilterProcess::finishInput() {
    inputFinished_ = true;
    releaseInput();
}

bool FilterProcess::firstAnswerCame() {
    if (answered_)
        return true;
    const auto deadline = started_ + std::chrono::seconds(kFirstAnswerSeconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            silent_ = true;
            return false;
        }
        // A stop or a stopping signal ends this wait too (see waitFor).
        pollfd ready[4] = {{fromHost_, POLLIN, 0}, {wake_, POLLIN, 0}, {interrupt_, POLLIN, 0}, {exited_, POLLIN, 0}};
        const int polled = poll(ready, 4, int(std::min<long long>(left.count(), 1000)));
        if (polled > 0 && (ready[1].revents != 0 || ready[2].revents != 0))
            return false;
        if (polled > 0 && ready[0].revents != 0) {
            answered_ = true;
            return true;
        }
        // Gone without a word on the pipe (another process may hold it).
        if (polled > 0 && ready[3].revents != 0)
            return false;
        if (polled < 0 && errno == EINTR && interrupted())
            return false;
    }
}

bool FilterProcess::readAll(uint8_t* bytes, size_t count) {
    if (!firstAnswerCame())
        return false;
    size_t got = 0;
    while (got < count) {
        const ssize_t n = read(fromHost_, bytes + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fromHost_, POLLIN))
                break; // the job is stopping: no more results
            continue;
        }
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return got == count;
}

bool FilterProcess::receive(uint8_t* frame) {
    return readAll(frame, frameBytes_);
}

bool FilterProcess::receiveSlot(uint32_t& slot) {
    uint8_t message[4];
    if (!readAll(message, sizeof message))
        return false;
    slot = uint32_t(message[0]) | uint32_t(message[1]) << 8 | uint32_t(message[2]) << 16 | uint32_t(message[3]) << 24;
    return true;
}

void FilterProcess::wait() {
    finishInput();
    const int status = endProcess(kEndAfterInputSeconds);
    throwIfInterrupted();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failAt(Stage::Filter, subject_, lastWords("the host program failed (" + statusText(status) + ")"));
    // What wine-run told of the job's Wine (a server that had gone away and
    // a new one started) is the user's to know, also when the job went well.
    for (size_t at = 0; at < errors_.size();) {
        size_t end = errors_.find('\n', at);
        if (end == std::string::npos)
            end = errors_.size();
        const std::string line = errors_.substr(at, end - at);
        if (line.rfind("wine-run: ", 0) == 0)
            warn(line);
        at = end + 1;
    }
}
