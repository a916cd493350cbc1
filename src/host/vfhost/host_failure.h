// A bad input or a failed step ends a command with one line for the user,
// naming the input; nothing half-written stays behind.
#pragma once
#include <stdexcept>
#include <string>

#include "core/keylist/quoted_word.h" // quotedWord, for the messages

struct HostFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& message) {
    throw HostFailure(message);
}
