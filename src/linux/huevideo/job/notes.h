// The lines huevideo writes besides its failures, each "huevideo: " first:
// notes (what it wrote), which -q silences, and warnings (a stream
// re-encoded or left out, a key past the clip's end), which it never does.
#pragma once
#include <string>

void setNotesShown(bool shown);
bool notesShown();

void note(const std::string& line);
void warn(const std::string& line);
