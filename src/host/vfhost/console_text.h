// Text for the terminal. The program's own text is UTF-8: its messages, the
// command line and file names. A module speaks in the process's ANSI code
// page, so its texts are converted when the host takes them. The terminal
// under Wine gets the bytes as they are.
#pragma once
#include <cstddef>
#include <string>

// The ANSI text (at most maxBytes bytes, up to its first zero) in UTF-8.
// Bytes that are not valid in the code page come out as the platform maps them.
std::string utf8FromAnsi(const char* text, size_t maxBytes);
std::string utf8FromAnsi(const std::string& text);

// Standard output and standard error in binary mode: raw frames pass
// unchanged and lines end in "\n" alone.
void useBinaryStandardStreams();

// A line of UTF-8 text on standard output.
void printLine(const std::string& text);

// "vfhost: <text>" on standard error, on one line.
void printError(const std::string& text);
