#include "linux/huevideo/job/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "linux/huevideo/job/notes.h"

namespace {

constexpr int kWidestBar = 30, kNarrowestBar = 10;
constexpr auto kRedraw = std::chrono::milliseconds(100);

std::string timeLeftText(double seconds) {
    const unsigned long long s = (unsigned long long)(seconds + 0.5);
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "%llu s left", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu left", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu left", s / 3600, s / 60 % 60, s % 60);
    return text;
}

} // namespace

std::string progressText(uint64_t done, uint64_t total, double seconds, int columns) {
    // A count that ran past the estimate means the estimate was short.
    if (total < done)
        total = done;
    const unsigned percent = total == 0 ? 100 : unsigned(done * 100 / total);
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%3u%%", percent);
    // In the order they go when the line is narrow: the last first.
    std::vector<std::string> parts = {text};
    // The count as wide as it will get, so that the bar keeps its width.
    std::string count = std::to_string(done);
    count.insert(0, std::to_string(total).size() - count.size(), ' ');
    parts.push_back("frame " + count + " of " + std::to_string(total));
    // The rate and the time left in fields of their own width too.
    std::snprintf(text, sizeof text, "%6.1f fps", rate);
    parts.push_back(text);
    // (blank at the end, keeping its room, so that the bar does not move)
    std::snprintf(text, sizeof text, "%13s",
                  rate > 0 && done < total ? timeLeftText(double(total - done) / rate).c_str() : "");
    parts.push_back(text);

    const int room = std::max(columns, 2) - 1;
    const auto widthOf = [](const std::vector<std::string>& kept) {
        int width = 0;
        for (const std::string& part : kept)
            width += int(part.size()) + 2;
        return width - 2;
    };
    // The bar, its brackets and a space before the words.
    const auto barRoom = [&](const std::vector<std::string>& kept) { return room - widthOf(kept) - 3; };
    std::vector<std::string> kept = parts;
    while (kept.size() > 1 && barRoom(kept) < kNarrowestBar)
        kept.pop_back();
    const int barWidth = std::min(kWidestBar, barRoom(kept));
    if (barWidth < kNarrowestBar) {
        // No room for a bar: as many of the words as fit.
        kept.clear();
        for (const std::string& part : parts)
            if (part.find_first_not_of(' ') != std::string::npos)
                kept.push_back(part.substr(part.find_first_not_of(' ')));
        while (kept.size() > 1 && widthOf(kept) > room)
            kept.pop_back();
    }
    std::string words;
    for (const std::string& part : kept)
        words += (words.empty() ? "" : "  ") + part;
    words.erase(words.find_last_not_of(' ') + 1);
    if (barWidth < kNarrowestBar)
        return words.substr(0, size_t(room));
    const int filled = total == 0 ? barWidth : int(done * uint64_t(barWidth) / total);
    std::string bar(size_t(filled), '#');
    bar.resize(size_t(barWidth), '.');
    return "[" + bar + "] " + words;
}

uint64_t shownTotal(uint64_t total, bool exact, uint64_t done) {
    // An estimate that ran short: the frames still to come are not known.
    return exact ? total : std::max(total, done + 1);
}

int terminalColumns() {
    winsize size = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    const char* columns = std::getenv("COLUMNS");
    const int told = columns != nullptr ? std::atoi(columns) : 0;
    return told > 0 ? told : 80;
}

ProgressBar::ProgressBar(uint64_t totalFrames, bool exact)
    : total_(totalFrames), exact_(exact), shown_(isatty(STDERR_FILENO) == 1 && notesShown()),
      start_(std::chrono::steady_clock::now()) {}

void ProgressBar::draw(uint64_t done, uint64_t total, std::chrono::steady_clock::time_point now) {
    lastDrawn_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The width is asked each time: the window may have been resized.
    std::fprintf(stderr, "\r%s\033[K", progressText(done, total, seconds, terminalColumns()).c_str());
    std::fflush(stderr);
}

void ProgressBar::update(uint64_t framesDone) {
    if (!shown_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    const uint64_t total = shownTotal(total_, exact_, framesDone);
    if (drawn_ && framesDone < total && now - lastDrawn_ < kRedraw)
        return;
    draw(framesDone, total, now);
}

void ProgressBar::finish(uint64_t framesDone) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shown_ && drawn_) {
        draw(framesDone, framesDone, std::chrono::steady_clock::now());
        std::fputs("\n", stderr);
    }
    drawn_ = false;
    shown_ = false;
}

ProgressBar::~ProgressBar() {
    if (shown_ && drawn_)
        std::fputs("\n", stderr);
}
