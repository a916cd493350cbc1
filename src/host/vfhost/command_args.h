// The words of one command's command line, taken in order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/keylist/key_list.h"

class CommandArgs {
public:
    // argv[0] is the command's name, as in "render".
    CommandArgs(int argc, char** argv);

    bool done() const { return next_ >= words_.size(); }
    // The next word; fails with `what` named when there is none.
    std::string take(const std::string& what);
    bool takeOption(const char* name); // the next word is `name`: taken

    // Values of options, each failing with the option named.
    uint32_t takeCount(const std::string& option, uint32_t low);
    uint32_t takeTime(const std::string& option);
    // A key list, or "@FILE" for the key list in FILE.
    std::vector<KeyEntry> takeKeys(const std::string& option);
    void takeSize(const std::string& option, int32_t& width, int32_t& height);

    // Fails for the next word, which nothing takes.
    [[noreturn]] void unexpected() const;
    [[noreturn]] void usageError(const std::string& message) const;

private:
    std::string command_;
    std::vector<std::string> words_;
    size_t next_ = 0;
};

// A whole decimal number in [low, high]; false for anything else.
bool parseUnsigned(const std::string& text, uint64_t low, uint64_t high, uint64_t& value);
