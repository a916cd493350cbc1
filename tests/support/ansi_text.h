// The bytes a UTF-16 text has in a code page, for comparing the module's
// ANSI texts exactly.
#pragma once
#include <windows.h>

#include <string>

inline std::string bytesInCodePage(const wchar_t* text, UINT codePage = 950) {
    const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(codePage, 0, text, -1, &bytes[0], size, nullptr, nullptr);
    return bytes;
}
