// A key list handed to the host program in a file: a Windows command line
// holds at most 32767 characters, and a long list would not fit on it.
#pragma once
#include <string>

class KeyListFile {
public:
    // Writes `keys` to a new file of this user's in $TMPDIR (else /tmp); a
    // failure at the stage "filter" naming `subject` if it cannot.
    KeyListFile(const std::string& keys, const std::string& subject);
    // Removes the file.
    ~KeyListFile();
    KeyListFile(const KeyListFile&) = delete;
    KeyListFile& operator=(const KeyListFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Lists longer than this go by file.
constexpr size_t kLongestKeysArgument = 8192;
