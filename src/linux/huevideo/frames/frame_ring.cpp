#include "linux/huevideo/frames/frame_ring.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Enough frames for the conversions, the host program's workers and the
// queues between them all to have one; within what tmpfs and the host
// program's 32-bit addresses spare.
constexpr uint32_t kWantedSlots = 12;
constexpr uint32_t kFewestSlots = 3;
constexpr uint64_t kRingBudget = 256u << 20;

constexpr const char kRingPrefix[] = "huevideo-ring.";

// Rings left by jobs that were killed before the host program had mapped
// theirs (the name goes once it has): this user's, of a process that no
// longer runs. A ring's name holds its job's process id.
void removeStaleRings(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const size_t prefix = sizeof kRingPrefix - 1;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix, kRingPrefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix, &end, 10);
        if (pid <= 0 || end == nullptr || *end != '.')
            continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
            continue;
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            unlink(path.c_str());
    }
    closedir(dir);
}

std::string folderForRing() {
    struct stat shm;
    if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
}

} // namespace

std::unique_ptr<FrameRing> FrameRing::make(size_t frameBytes) {
    if (frameBytes == 0)
        return nullptr;
    const uint64_t fitting = kRingBudget / frameBytes - 1;
    if (kRingBudget / frameBytes < kFewestSlots + 1)
        return nullptr;
    const uint32_t slots = uint32_t(std::min<uint64_t>(kWantedSlots, fitting));
    const std::string folder = folderForRing();
    removeStaleRings(folder);
    std::string name = folder + "/" + kRingPrefix + std::to_string(getpid()) + ".XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = mkostemp(path.data(), O_CLOEXEC); // made here, exclusively, for this user alone
    if (fd < 0)
        return nullptr;
    std::unique_ptr<FrameRing> ring(new FrameRing);
    ring->path_ = path.data();
    ring->named_ = true;
    ring->frameBytes_ = frameBytes;
    ring->slots_ = slots;
    void* base = MAP_FAILED;
    if (ftruncate(fd, off_t(ring->bytes())) == 0)
        base = mmap(nullptr, ring->bytes(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        close(fd);
        return nullptr; // the name goes with the ring
    }
    ring->fd_ = fd;
    ring->base_ = static_cast<uint8_t*>(base);
    return ring;
}

bool FrameRing::reserve() {
    const bool reserved = fd_ >= 0 && posix_fallocate(fd_, 0, off_t(bytes())) == 0;
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    return reserved;
}

size_t FrameRing::bytes() const {
    // One frame more than the slots in use: swscale's vector loads read a
    // little past a frame's last row, which past the last slot would be past
    // the mapping.
    return size_t(slots_ + 1) * frameBytes_;
}

FrameRing::~FrameRing() {
    if (base_ != nullptr)
        munmap(base_, bytes());
    if (fd_ >= 0)
        close(fd_);
    removeName();
}

void FrameRing::removeName() {
    if (named_)
        unlink(path_.c_str());
    named_ = false;
}
