// The user's words in one-line messages, for every front end's messages
// about what it was given (key lists, command lines). Pure.
#pragma once
#include <string>

// A word of the user's, in double quotes, for a one-line message: control
// characters (a line break in a quoted argument, say) are written as escapes.
inline std::string quotedWord(const std::string& word) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : word) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7F)
            out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
        else
            out += c;
    }
    return out + "\"";
}
