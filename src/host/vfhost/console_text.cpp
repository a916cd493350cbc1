/*
 * Converts ANSI text to UTF-8 by way of UTF-16 and writes the program's lines to the standard
 * streams, flushing after each. useBinaryStandardStreams has to run before the first line, or the
 * runtime turns its \n into \r\n.
 */
#include "host/vfhost/console_text.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

std::string utf8FromAnsi(const char* text, size_t maxBytes) {
    const size_t bytes = strnlen(text, maxBytes);
    if (bytes == 0)
        return std::string();
    const int length = static_cast<int>(bytes);
    // The first call of each pair measures and the second fills. The length is passed, so no
    // terminating zero is counted; if measuring fails, the original bytes are returned unchanged.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (wideLength <= 0)
        return std::string(text, bytes);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, &wide[0], wideLength);
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (utf8Length <= 0)
        return std::string(text, bytes);
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], utf8Length, nullptr, nullptr);
    return utf8;
}

std::string utf8FromAnsi(const std::string& text) {
    return utf8FromAnsi(text.c_str(), text.size());
}

void useBinaryStandardStreams() {
    // In text mode, input would lose the \r before a \n and could end at a 0x1A byte.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void printLine(const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void printError(const std::string& text) {
    // One line, whatever a message quotes.
    std::string line = "vfhost: " + text + "\n";
    // Stops short of the last character, the newline that ends the line.
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (line[i] == '\n' || line[i] == '\r')
            line[i] = ' ';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
