// Lines a plug-in writes to standard error, each at most once in the
// process. Hosts make many instances of one filter (MLT one per thread and
// per clip), each setting the same bad text; the user needs one line for
// it, not one per instance.
#pragma once
#include <string>

// Writes `line` (which ends with a newline) to standard error unless the
// process has written that very line through here before. Safe to call
// from several threads at once. Past the first 1024 different lines, or
// without memory to remember one, a line is written each time it comes:
// nothing a user should read is lost.
void sayOnce(const std::string& line);
