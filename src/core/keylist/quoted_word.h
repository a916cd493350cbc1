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

// A piece of the user's text, for a one-line message about text of any
// length (a key list, a file's contents, a long argument): its first
// `limit` bytes quoted as above, then "..." and the whole length. Never cut
// inside a UTF-8 character.
inline std::string quotedPiece(const std::string& text, size_t limit = 40) {
    if (text.size() <= limit)
        return quotedWord(text);
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return quotedWord(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}
