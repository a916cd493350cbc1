// File names as the commands read them. Inside the program a name is UTF-8,
// whatever it holds; it becomes UTF-16 only at the system's file calls, so
// that any name the file system allows reaches the file (the ANSI calls would
// lose what the code page cannot spell).
#pragma once
#include <string>

// The extension of the last component of `path`, with its dot, in lower
// case; empty when it has none.
std::string lowerExtension(const std::string& path);

// UTF-8 to UTF-16 and back. Ill-formed input turns into U+FFFD, which no file
// name holds, so a damaged name is never mistaken for another file's.
std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const wchar_t* text, size_t length);
std::string utf8FromWide(const std::wstring& text);
