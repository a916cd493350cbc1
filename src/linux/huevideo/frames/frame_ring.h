// The frames a video job has with its host program, in a file of frame slots
// that both processes map: a frame is converted straight into its slot, the
// host program filters it there, and only the slot's number crosses each pipe
// (see the host program's --ring).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class FrameRing {
public:
    ~FrameRing();
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    // A ring of frames of `frameBytes` in a new file of its own, made
    // exclusively in /dev/shm (else TMPDIR or /tmp); null where none can be
    // made, and the frames then go through the pipes. Rings there that jobs
    // which were killed left behind are removed first. The file has its
    // size but no memory yet: see reserve().
    static std::unique_ptr<FrameRing> make(size_t frameBytes);

    // Takes the slots' memory from the file system, so that a full tmpfs
    // shows here and not as a fault on a page of the mapping later; false
    // where there is no room (the ring is then not to be used). It takes a
    // while (30 ms for 12 frames of 1080p), which is why it is a step of its
    // own: the host program can be starting meanwhile.
    bool reserve();

    const std::string& path() const { return path_; }
    uint32_t slots() const { return slots_; }
    uint8_t* slot(uint32_t k) const { return base_ + size_t(k) * frameBytes_; }
    // The file's name goes once the host program has mapped it; the mapping
    // stays. Removed at the latest when the ring is dropped.
    void removeName();

private:
    FrameRing() = default;
    size_t bytes() const;

    std::string path_;
    size_t frameBytes_ = 0;
    uint32_t slots_ = 0;
    uint8_t* base_ = nullptr;
    int fd_ = -1; // until reserve()
    bool named_ = false;
};
