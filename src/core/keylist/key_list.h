// The key list of the command line: "TIME:HUE,SAT TIME:HUE,SAT ...". Pure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One key as the user writes it: a time and the two shifts.
struct KeyEntry {
    uint32_t time;           // frame number, 0 is the clip's first frame (or milliseconds, see below)
    int32_t hueShift;        // degrees, -180..180
    int32_t saturationShift; // percent, -100..100
};

struct KeyListResult {
    std::vector<KeyEntry> keys; // at least one key, times never falling
    std::string error;          // empty on success, else what is wrong and where
};

// Keys are separated by blanks or semicolons; each is TIME:HUE,SAT in decimal,
// the shifts with an optional sign. Two keys may share a time (a cut from one
// to the other); a time below the one before it is an error, and so are
// shifts outside the ranges the settings dialog allows.
KeyListResult parseKeyList(const std::string& text);

// The same list with times in seconds, for hosts that count time so: each
// TIME is a decimal number of seconds, "1", "1.5" or "0.040", with any number
// of decimals, and comes back as whole milliseconds (rounded to nearest,
// halves up) within 0..4294967295. The rest reads as in parseKeyList.
KeyListResult parseKeyListSeconds(const std::string& text);

// How a key of a clip list gives its time.
enum class KeyTimeUnit { Frame, Millisecond };

// A key of a clip list, its time in its own unit, and the key as written
// (for messages).
struct ClipKey {
    KeyEntry entry;
    KeyTimeUnit unit;
    std::string text;
};

struct ClipKeyListResult {
    std::vector<ClipKey> keys; // at least one key; within each unit, times never falling
    std::string error;         // empty on success, else what is wrong and where
};

// A clip's keys as people write them for a video, each key's time in one of
// three ways: a frame number ("45", 0 the first frame), seconds ("1.5", "2s",
// "1500ms"), or a timestamp ("01:30", "00:00:01.500", [HH:]MM:SS with
// optional decimals). Seconds and timestamps come back as whole
// milliseconds (rounded to nearest, halves up). Frames and times may be
// mixed; only the clip can tell how they order, so the order is checked
// among keys of one unit here. The rest reads as in parseKeyList.
ClipKeyListResult parseClipKeyList(const std::string& text);

// One time written as a clip key's is; false, with what is wrong in `why`,
// otherwise.
bool parseClipTime(const std::string& text, uint32_t& time, KeyTimeUnit& unit, std::string& why);

// The list written back in the form parseKeyList reads.
std::string formatKeyList(const std::vector<KeyEntry>& keys);

// Milliseconds written as the lists write seconds, without trailing zeros:
// 1500 is "1.5", 40 is "0.04", 2000 is "2".
std::string formatSeconds(uint32_t milliseconds);
