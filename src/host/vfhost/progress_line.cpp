/*
 * Rewrites one status line on standard error as frames finish, at a limited rate, until it is
 * ended. Whether to show it is settled once, at construction.
 */
#include "host/vfhost/progress_line.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kRedrawMilliseconds = 100;

bool errorStreamIsTerminal() {
    // The variable wins both ways: any value but "1" hides the line even on a terminal.
    const char* told = std::getenv("VFHOST_PROGRESS");
    if (told != nullptr)
        return std::strcmp(told, "1") == 0;
    return GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
}

} // namespace

std::string progressText(uint64_t framesDone, uint64_t totalFrames) {
    // A stream longer than it was said to be counts on without a total: the
    // line never claims more than all of it.
    if (framesDone > totalFrames)
        return "frame " + std::to_string(framesDone) + " (more than the " + std::to_string(totalFrames) +
               " of --frames)";
    // Rounds down, so 100% appears only at the last frame: 199 of 200 gives 99. The total must not
    // be 0; ProgressLine never shows a line for such a total.
    const uint64_t percent = framesDone * 100 / totalFrames;
    return "frame " + std::to_string(framesDone) + " of " + std::to_string(totalFrames) + " (" +
           std::to_string(percent) + "%)";
}

ProgressLine::ProgressLine(uint64_t totalFrames)
    : total_(totalFrames), shown_(totalFrames > 0 && errorStreamIsTerminal()) {}

void ProgressLine::update(uint64_t framesDone) {
    if (!shown_)
        return;
    const uint32_t now = GetTickCount();
    // The first and last frames are drawn regardless of the interval. Unsigned subtraction keeps
    // the elapsed time right when the tick count wraps around.
    if (written_ && framesDone != total_ && now - lastTick_ < kRedrawMilliseconds)
        return;
    lastTick_ = now;
    written_ = true;
    const std::string line = progressText(framesDone, total_);
    std::fprintf(stderr, "\rvfhost: %s", line.c_str());
    std::fflush(stderr);
}

void ProgressLine::finish() {
    if (shown_ && written_)
        std::fputs("\n", stderr);
    std::fflush(stderr);
    // Makes a second call, such as the destructor's, add no other newline, and silences later
    // updates.
    shown_ = false;
}
