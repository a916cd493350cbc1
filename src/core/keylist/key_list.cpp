#include "core/keylist/key_list.h"

#include <cctype>
#include <cstdlib>

#include "core/abi/option.h"
#include "core/keylist/quoted_word.h"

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

// A time in seconds at text[pos...], "S" or "S.DDD..." with at least one
// digit on either side of the point, as whole milliseconds (rounded to
// nearest, halves up) within 0..UINT32_MAX; pos moves past it. False, pos
// unchanged, otherwise.
bool readSeconds(const std::string& text, size_t& pos, int64_t& milliseconds) {
    size_t at = pos;
    int64_t whole = 0;
    if (!readNumber(text, at, false, 0, kBeyondEveryRange, whole))
        return false;
    int64_t thousandths = 0;
    bool roundUp = false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const size_t decimalsAt = at;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            const int32_t digit = text[at] - '0';
            const size_t place = at - decimalsAt;
            if (place < 3)
                thousandths = thousandths * 10 + digit;
            else if (place == 3)
                roundUp = digit >= 5;
        }
        if (at == decimalsAt)
            return false;
        for (size_t place = at - decimalsAt; place < 3; ++place)
            thousandths *= 10;
    }
    const int64_t value = whole * 1000 + thousandths + (roundUp ? 1 : 0);
    if (value > UINT32_MAX)
        return false;
    milliseconds = value;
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

// How a list writes its times: frame numbers or seconds.
struct TimeForm {
    bool (*read)(const std::string& text, size_t& pos, int64_t& time);
    std::string (*write)(uint32_t time); // a parsed time as the list writes it, for messages
    const char* expected;                // what a time must be, for messages
};

bool readFrame(const std::string& text, size_t& pos, int64_t& time) {
    return readNumber(text, pos, false, 0, UINT32_MAX, time);
}

std::string writeFrame(uint32_t frame) {
    return std::to_string(frame);
}

// Milliseconds as seconds, without trailing zeros: 1500 is "1.5".
std::string writeSeconds(uint32_t milliseconds) {
    std::string text = std::to_string(milliseconds / 1000);
    uint32_t rest = milliseconds % 1000;
    if (rest == 0)
        return text;
    std::string decimals = std::to_string(1000 + rest).substr(1);
    decimals.erase(decimals.find_last_not_of('0') + 1);
    return text + '.' + decimals;
}

constexpr TimeForm kFrames = {readFrame, writeFrame, "the time must be a frame number 0..4294967295"};
constexpr TimeForm kSeconds = {readSeconds, writeSeconds, "the time must be seconds 0..4294967.295 (such as 1.5)"};

KeyListResult parseKeys(const std::string& text, const TimeForm& form) {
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
        if (!form.read(text, pos, time))
            return failure("key " + quotedWord(keyText) + ": " + form.expected);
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
            return failure("key " + quotedWord(keyText) + ": time " + form.write(key.time) + " comes before " +
                           form.write(result.keys.back().time) + " of the key before it");
        result.keys.push_back(key);
    }
    if (result.keys.empty())
        return failure("no keys given (expected TIME:HUE,SAT ...)");
    return result;
}

} // namespace

KeyListResult parseKeyList(const std::string& text) {
    return parseKeys(text, kFrames);
}

KeyListResult parseKeyListSeconds(const std::string& text) {
    return parseKeys(text, kSeconds);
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
