// "frame 45 of 90" on the terminal while a stream of known length renders,
// rewritten in place. Shown only when standard error is a terminal (or the
// wrapper that runs the program says it is, with VFHOST_PROGRESS=1).
#pragma once
#include <cstdint>
#include <string>

// "frame 45 of 90 (50%)"; past the total, "frame 95 (more than the 90 of
// --frames)". `totalFrames` is at least 1.
std::string progressText(uint64_t framesDone, uint64_t totalFrames);

class ProgressLine {
public:
    // A total of 0 is a stream of unknown length: nothing is shown.
    explicit ProgressLine(uint64_t totalFrames);
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    void update(uint64_t framesDone);
    // Ends the line; nothing more is written to it.
    void finish();

private:
    uint64_t total_;
    bool shown_;
    bool written_ = false;
    uint32_t lastTick_ = 0;
};
