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

// The list written back in the form parseKeyList reads.
std::string formatKeyList(const std::vector<KeyEntry>& keys);
