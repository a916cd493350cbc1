// A fault (an access violation, a page that cannot be read in) ends the
// program with one line and its temporary files deleted, never with the
// system's crash report. The likely cause, when the address lies in a
// mapped file, is that file changing under the program.
#pragma once
#include <string>

// Installs the process's last-chance exception filter; `command` names the
// command in the line.
void endFaultsWithOneLine(const std::string& command);

// The file whose views the program reads, for the line (one at a time).
void noteMappedInput(const std::string& path);
