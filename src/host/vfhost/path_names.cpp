/*
 * Converts names between UTF-8 and UTF-16 and picks out extensions. Both conversions call the
 * system twice, first to measure and then to fill a string of that size; a failed measurement
 * gives an empty string.
 */
#include "host/vfhost/path_names.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "clip.d/frame" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    // Taking unsigned char matters: tolower is undefined for the negative values that UTF-8 bytes
    // above 127 may have as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::wstring wideFromUtf8(const std::string& text) {
    // The system call rejects a length of 0, so empty text is answered here.
    if (text.empty())
        return std::wstring();
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength > 0 ? wideLength : 0), L'\0');
    if (wideLength > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &wide[0], wideLength);
    return wide;
}

// `text` needs no terminator, as the length is passed explicitly.
std::string utf8FromWide(const wchar_t* text, size_t length) {
    if (length == 0)
        return std::string();
    const int wideLength = static_cast<int>(length);
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(utf8Length > 0 ? utf8Length : 0), '\0');
    if (utf8Length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, wideLength, &utf8[0], utf8Length, nullptr, nullptr);
    return utf8;
}

std::string utf8FromWide(const std::wstring& text) {
    return utf8FromWide(text.data(), text.size());
}
