/*
 * Rewrites one status line on standard error, at a limited pace, until finish() ends it and turns
 * later updates off.
 */
#include "hostapp/progress_line.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kRedrawMilliseconds = 100;

bool errorStreamIsTerminal() {
    const char* told = std::getenv("VFHOST_PROGRESS");
    // Once set, the variable decides alone: a value other than "1" hides the line even on a
    // terminal.
    if (told != nullptr)
        return std::strcmp(told, "1") == 0;
    return GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR;
}

} // namespace

ProgressLine::ProgressLine(uint64_t totalFrames)
    : total_(totalFrames), shown_(totalFrames > 0 && errorStreamIsTerminal()) {}

void ProgressLine::update(uint64_t framesDone) {
    if (!shown_)
        return;
    const uint32_t now = GetTickCount();
    // The first and last updates skip the delay. Unsigned subtraction stays right when the tick
    // count wraps.
    if (written_ && framesDone < total_ && now - lastTick_ < kRedrawMilliseconds)
        return;
    lastTick_ = now;
    written_ = true;
    // The total is above zero whenever the line is shown.
    const uint64_t percent = framesDone >= total_ ? 100 : framesDone * 100 / total_;
    std::fprintf(stderr, "\rvfhost: frame %llu of %llu (%llu%%)", static_cast<unsigned long long>(framesDone),
                 static_cast<unsigned long long>(total_), static_cast<unsigned long long>(percent));
    std::fflush(stderr);
}

void ProgressLine::finish() {
    if (shown_ && written_)
        std::fputs("\n", stderr);
    std::fflush(stderr);
    shown_ = false;
}
