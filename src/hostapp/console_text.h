// Text for the terminal. Everything the program handles is in the process's
// ANSI code page (the module's texts, the command line, file names); the
// terminal under Wine gets the bytes as they are, so lines are converted to
// UTF-8 on their way out.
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

// A line on standard output, converted.
void printLine(const std::string& ansiText);

// "vfhost: <text>" on standard error, converted.
void printError(const std::string& ansiText);
