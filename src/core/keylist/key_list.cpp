#include "core/keylist/key_list.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "core/abi/option.h"
#include "core/keylist/quoted_word.h"

std::string formatSeconds(uint32_t milliseconds) {
    std::string text = std::to_string(milliseconds / 1000);
    const uint32_t rest = milliseconds % 1000;
    if (rest == 0)
        return text;
    std::string decimals = std::to_string(1000 + rest).substr(1);
    decimals.erase(decimals.find_last_not_of('0') + 1);
    return text + '.' + decimals;
}

namespace {

// Larger than any number a key may hold; digits beyond it cannot overflow.
constexpr int64_t kBeyondEveryRange = 10000000000;

bool isSeparator(char c) {
    return c == ';' || std::isspace(static_cast<unsigned char>(c));
}

// A decimal number within [low, high] at text[pos...], with an optional sign
// when `signAllowed`; pos moves past it. False, pos unchanged, otherwise.
bool readNumber(const std::string& text, size_t& pos, bool signAllowed, int64_t low, int64_t high, int64_t& value) {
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

// A frame number, or a count of milliseconds: a whole number 0..UINT32_MAX.
bool readWholeTime(const std::string& text, size_t& pos, int64_t& time) {
    return readNumber(text, pos, false, 0, UINT32_MAX, time);
}

std::string writeFrame(uint32_t frame) {
    return std::to_string(frame);
}

constexpr TimeForm kFrames = {readWholeTime, writeFrame, "the time must be a frame number 0..4294967295"};
constexpr TimeForm kSeconds = {readSeconds, formatSeconds, "the time must be seconds 0..4294967.295 (such as 1.5)"};
constexpr TimeForm kMilliseconds = {readWholeTime, writeFrame,
                                    "a time in milliseconds must be a whole number 0..4294967295"};

// All of `text` as one time of `form`.
bool readAll(const TimeForm& form, const std::string& text, int64_t& time) {
    size_t pos = 0;
    return form.read(text, pos, time) && pos == text.size();
}

// The time of a clip key: the key's text before its last colon.
bool readClipTime(const std::string& text, int64_t& time, KeyTimeUnit& unit, std::string& why) {
    static const char kForms[] = "the time must be a frame number (45), seconds (1.5, 2s, 1500ms) or a "
                                 "timestamp (01:30, 00:00:01.500)";
    if (text.find(':') != std::string::npos) {
        // [HH:]MM:SS[.fff]: minutes and seconds below 60 under a field above them.
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            const size_t colon = text.find(':', start);
            fields.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        if (fields.size() > 3) {
            why = "a timecode with frames (HH:MM:SS:FF) is not taken; write HH:MM:SS.sss";
            return false;
        }
        int64_t milliseconds = 0;
        if (!readAll(kSeconds, fields.back(), milliseconds) || milliseconds >= 60000) {
            why = kForms;
            return false;
        }
        int64_t factor = 60000;
        for (size_t i = fields.size() - 1; i-- > 0;) {
            int64_t value = 0;
            size_t at = 0;
            const bool top = i == 0;
            if (!readNumber(fields[i], at, false, 0, top ? kBeyondEveryRange : 59, value) || at != fields[i].size()) {
                why = kForms;
                return false;
            }
            milliseconds += value * factor;
            factor *= 60;
        }
        if (milliseconds > UINT32_MAX) {
            why = "the time must be at most 4294967.295 seconds (1193:02:47.295)";
            return false;
        }
        time = milliseconds;
        unit = KeyTimeUnit::Millisecond;
        return true;
    }
    // A number with a unit, "ms" or "s"; with a decimal point, seconds; else a frame.
    const bool inMilliseconds = text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0;
    const bool inSeconds = !inMilliseconds && text.size() > 1 && text.back() == 's';
    const std::string number = text.substr(0, text.size() - (inMilliseconds ? 2 : inSeconds ? 1 : 0));
    const bool decimal = inSeconds || number.find('.') != std::string::npos;
    const TimeForm& form = inMilliseconds ? kMilliseconds : decimal ? kSeconds : kFrames;
    if (!readAll(form, number, time)) {
        // A number out of its range is told so; anything else is no time.
        const char* digits = &form == &kSeconds ? "0123456789." : "0123456789";
        why = inMilliseconds || number.find_first_not_of(digits) == std::string::npos ? form.expected : kForms;
        return false;
    }
    unit = inMilliseconds || decimal ? KeyTimeUnit::Millisecond : KeyTimeUnit::Frame;
    return true;
}

// One key's two shifts, from text[pos] after the time's colon, to the key's end.
bool readShifts(const std::string& text, size_t pos, int64_t& hue, int64_t& sat, std::string& why) {
    if (!readNumber(text, pos, true, HUE_MIN, HUE_MAX, hue)) {
        why = "the hue shift must be a whole number -180..180";
        return false;
    }
    if (!expect(text, pos, ',')) {
        why = "expected TIME:HUE,SAT";
        return false;
    }
    if (!readNumber(text, pos, true, SAT_MIN, SAT_MAX, sat)) {
        why = "the saturation shift must be a whole number -100..100";
        return false;
    }
    if (pos < text.size()) {
        why = "unexpected text after TIME:HUE,SAT";
        return false;
    }
    return true;
}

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
            return failure("key " + quotedPiece(keyText) + ": " + form.expected);
        if (!expect(text, pos, ':'))
            return failure("key " + quotedPiece(keyText) + ": expected TIME:HUE,SAT");
        std::string why;
        if (!readShifts(keyText, pos - start, hue, sat, why))
            return failure("key " + quotedPiece(keyText) + ": " + why);
        pos = start + keyText.size();
        const KeyEntry key{static_cast<uint32_t>(time), static_cast<int32_t>(hue), static_cast<int32_t>(sat)};
        if (!result.keys.empty() && key.time < result.keys.back().time)
            return failure("key " + quotedPiece(keyText) + ": time " + form.write(key.time) + " comes before " +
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
        text +=
            std::to_string(key.time) + ':' + std::to_string(key.hueShift) + ',' + std::to_string(key.saturationShift);
    }
    return text;
}

ClipKeyListResult parseClipKeyList(const std::string& text) {
    ClipKeyListResult result;
    const auto failed = [&result](const std::string& message) {
        result.keys.clear();
        result.error = message;
        return result;
    };
    // The last key of each unit, for the order within it.
    size_t lastOf[2] = {SIZE_MAX, SIZE_MAX};
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && isSeparator(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        const std::string keyText = keyTextAt(text, pos);
        pos += keyText.size();
        const std::string named = "key " + quotedPiece(keyText) + ": ";
        const size_t colon = keyText.rfind(':');
        if (colon == std::string::npos)
            return failed(named + "expected TIME:HUE,SAT");
        int64_t time = 0, hue = 0, sat = 0;
        KeyTimeUnit unit = KeyTimeUnit::Frame;
        std::string why;
        if (!readClipTime(keyText.substr(0, colon), time, unit, why) || !readShifts(keyText, colon + 1, hue, sat, why))
            return failed(named + why);
        ClipKey key{{static_cast<uint32_t>(time), static_cast<int32_t>(hue), static_cast<int32_t>(sat)}, unit, keyText};
        size_t& last = lastOf[unit == KeyTimeUnit::Frame ? 0 : 1];
        const ClipKey* before = last == SIZE_MAX ? nullptr : &result.keys[last];
        if (before != nullptr && key.entry.time < before->entry.time)
            return failed(named +
                          (unit == KeyTimeUnit::Frame ? "frame " + writeFrame(key.entry.time) + " comes before frame " +
                                                            writeFrame(before->entry.time)
                                                      : "time " + formatSeconds(key.entry.time) + " s comes before " +
                                                            formatSeconds(before->entry.time) + " s") +
                          " of the key " + quotedPiece(before->text));
        last = result.keys.size();
        result.keys.push_back(std::move(key));
    }
    if (result.keys.empty())
        return failed("no keys given (expected TIME:HUE,SAT ...)");
    return result;
}

bool parseClipTime(const std::string& text, uint32_t& time, KeyTimeUnit& unit, std::string& why) {
    int64_t value = 0;
    if (!readClipTime(text, value, unit, why))
        return false;
    time = static_cast<uint32_t>(value);
    return true;
}
