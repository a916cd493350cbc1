#include "keylist/key_list.h"

#include <cctype>
#include <cstdlib>

#include "abi/option.h"
#include "keylist/quoted_word.h"

namespace {

// Larger than any number a key may hold; digits beyond it cannot overflow.
constexpr int64_t kBeyondEveryRange = 10000000000;

bool isSeparator(char c) {
    return c == ';' || std::isspace(static_cast<unsigned char>(c));
}

// A decimal number within [low, high] at text[pos...], with an optional sign
// when `signAllowed`; pos moves past it. False, pos unchanged, otherwise.
bool readNumber(const std::string& text, size_t& pos, bool signAllowed, int64_t low, int64_t high,
                int64_t& value) {
    size_t at = pos;
    bool negative = false;
    if (signAllowed && at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    const size_t digitsAt = at;
    int64_t magnitude = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > kBeyondEveryRange)
            return false;
        ++at;
    }
    if (at == digitsAt)
        return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < low || signedValue > high)
        return false;
    value = signedValue;
    pos = at;
    return true;
}

bool expect(const std::string& text, size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The key's own text, for messages.
std::string keyTextAt(const std::string& text, size_t start) {
    size_t end = start;
    while (end < text.size() && !isSeparator(text[end]))
        ++end;
    return text.substr(start, end - start);
}

KeyListResult failure(const std::string& message) {
    KeyListResult result;
    result.error = message;
    return result;
}

} // namespace

KeyListResult parseKeyList(const std::string& text) {
    KeyListResult result;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && isSeparator(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        const size_t start = pos;
        const std::string keyText = keyTextAt(text, start);
        int64_t time = 0, hue = 0, sat = 0;
        if (!readNumber(text, pos, false, 0, UINT32_MAX, time))
            return failure("key " + quotedWord(keyText) + ": the time must be a frame number 0..4294967295");
        if (!expect(text, pos, ':'))
            return failure("key " + quotedWord(keyText) + ": expected TIME:HUE,SAT");
        if (!readNumber(text, pos, true, HUE_MIN, HUE_MAX, hue))
            return failure("key " + quotedWord(keyText) + ": the hue shift must be a whole number -180..180");
        if (!expect(text, pos, ','))
            return failure("key " + quotedWord(keyText) + ": expected TIME:HUE,SAT");
        if (!readNumber(text, pos, true, SAT_MIN, SAT_MAX, sat))
            return failure("key " + quotedWord(keyText) + ": the saturation shift must be a whole number -100..100");
        if (pos < text.size() && !isSeparator(text[pos]))
            return failure("key " + quotedWord(keyText) + ": unexpected text after TIME:HUE,SAT");
        const KeyEntry key{static_cast<uint32_t>(time), static_cast<int32_t>(hue), static_cast<int32_t>(sat)};
        if (!result.keys.empty() && key.time < result.keys.back().time)
            return failure("key " + quotedWord(keyText) + ": time " + std::to_string(key.time) + " comes before " +
                           std::to_string(result.keys.back().time) + " of the key before it");
        result.keys.push_back(key);
    }
    if (result.keys.empty())
        return failure("no keys given (expected TIME:HUE,SAT ...)");
    return result;
}

std::string formatKeyList(const std::vector<KeyEntry>& keys) {
    std::string text;
    for (const KeyEntry& key : keys) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(key.time) + ':' + std::to_string(key.hueShift) + ',' +
                std::to_string(key.saturationShift);
    }
    return text;
}
