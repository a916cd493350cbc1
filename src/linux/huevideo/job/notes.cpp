#include "linux/huevideo/job/notes.h"

#include <cstdio>

namespace {

bool shown = true;

} // namespace

void setNotesShown(bool on) {
    shown = on;
}

bool notesShown() {
    return shown;
}

void note(const std::string& line) {
    if (shown)
        warn(line);
}

void warn(const std::string& line) {
    std::fprintf(stderr, "huevideo: %s\n", line.c_str());
}
