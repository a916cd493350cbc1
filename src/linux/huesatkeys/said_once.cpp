#include "linux/huesatkeys/said_once.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <set>

namespace {

// A bad list repeats the same few lines; a host that feeds the plug-in new
// bad text without end would otherwise grow this without bound.
constexpr size_t kMostLinesRemembered = 1024;

struct SaidLines {
    std::mutex lock;
    std::set<std::string> lines;
};

SaidLines& saidLines() {
    static SaidLines said; // made on first use, thread-safe since C++11
    return said;
}

} // namespace

void sayOnce(const std::string& line) {
    SaidLines& said = saidLines();
    std::lock_guard<std::mutex> hold(said.lock);
    if (said.lines.count(line) != 0)
        return;
    try {
        if (said.lines.size() < kMostLinesRemembered)
            said.lines.insert(line);
    } catch (const std::bad_alloc&) {
        // Said again next time, rather than not at all.
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
