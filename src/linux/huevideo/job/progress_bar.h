// The progress of a long job on a terminal: frames done of how many, the
// rate and the time left, counted from decoded frames and never past 100 %.
// Nothing is shown when standard error is not a terminal, nor with -q.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

// The line for `done` frames of `total` after `seconds`, at most `columns`
// - 1 characters wide (a line as wide as the terminal wraps on some): the
// bar narrows first, then the time left, the rate and the frame count go,
// the percentage last. Pure, for tests.
std::string progressText(uint64_t done, uint64_t total, double seconds, int columns = 80);

// The total a line shows while the job runs, `done` frames in: an exact
// count as it is; an estimate (0: none) never reached before the end, nor
// passed when it was short. Pure, for tests.
uint64_t shownTotal(uint64_t total, bool exact, uint64_t done);

// The width of the terminal on standard error: its own word, else
// $COLUMNS, else 80.
int terminalColumns();

class ProgressBar {
public:
    // `exact`: `totalFrames` is the count the job will reach; otherwise an
    // estimate (the length the clip states), which the bar never reaches
    // before the end, nor passes when it was short.
    explicit ProgressBar(uint64_t totalFrames, bool exact = true);
    // Thread-safe; redraws at most ten times a second, and always at the end.
    void update(uint64_t framesDone);
    // Ends the line, if one was drawn, at 100 % of the `framesDone` the job
    // reached.
    void finish(uint64_t framesDone);
    // Ends a line still drawn as it stands (the job failed), so that the
    // failure's line starts a line of its own.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

private:
    void draw(uint64_t done, uint64_t total, std::chrono::steady_clock::time_point now);

    uint64_t total_;
    bool exact_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, lastDrawn_;
    std::mutex mutex_;
};
