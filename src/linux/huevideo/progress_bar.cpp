#include "linux/huevideo/progress_bar.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);

} // namespace

std::string progressText(uint64_t done, uint64_t total, double seconds) {
    // A count that ran past the estimate means the estimate was short.
    if (total < done)
        total = done;
    const unsigned percent = total == 0 ? 100 : unsigned(done * 100 / total);
    const int filled = total == 0 ? kBarWidth : int(done * kBarWidth / total);
    std::string bar(size_t(filled), '#');
    bar.resize(kBarWidth, '.');
    char line[160];
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    if (rate > 0 && done < total) {
        const double left = double(total - done) / rate;
        std::snprintf(line, sizeof line, "[%s] %3u%%  frame %llu of %llu  %.1f fps  %.0f s left", bar.c_str(),
                      percent, (unsigned long long)done, (unsigned long long)total, rate, left);
    } else {
        std::snprintf(line, sizeof line, "[%s] %3u%%  frame %llu of %llu  %.1f fps", bar.c_str(), percent,
                      (unsigned long long)done, (unsigned long long)total, rate);
    }
    return line;
}

ProgressBar::ProgressBar(uint64_t totalFrames)
    : total_(totalFrames), shown_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

void ProgressBar::update(uint64_t framesDone) {
    if (!shown_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && framesDone < total_ && now - lastDrawn_ < kRedraw)
        return;
    lastDrawn_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r%s\033[K", progressText(framesDone, total_, seconds).c_str());
    std::fflush(stderr);
}

void ProgressBar::finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shown_ && drawn_)
        std::fputs("\n", stderr);
    drawn_ = false;
    shown_ = false;
}
