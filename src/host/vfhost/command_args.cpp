/*
 * Walks one command's words from left to right with a single cursor. A command asks takeOption for
 * each name it knows, and a match moves the cursor to the option's value, which the matching take
 * method then checks and converts. The order matters, since a value is simply the next word. Bad
 * input ends in fail, through usageError when the command line's form is at fault.
 */
#include "host/vfhost/command_args.h"

#include <cctype>

#include "host/vfhost/dib_frame.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/whole_file.h"

bool parseUnsigned(const std::string& text, uint64_t low, uint64_t high, uint64_t& value) {
    // Nineteen digits at most stay below 2^64, so v cannot wrap. Signs and spaces are refused as
    // non-digits, and value is untouched on failure.
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v < low || v > high)
        return false;
    value = v;
    return true;
}

CommandArgs::CommandArgs(int argc, char** argv) : command_(argc > 0 ? argv[0] : "") {
    for (int i = 1; i < argc; ++i)
        words_.emplace_back(argv[i]);
}

void CommandArgs::usageError(const std::string& message) const {
    fail(command_ + ": " + message + " (see: vfhost help)");
}

// Needs a word still waiting, so callers check done() first.
void CommandArgs::unexpected() const {
    usageError("unexpected " + quotedPiece(words_[next_]));
}

std::string CommandArgs::take(const std::string& what) {
    if (done())
        usageError("missing " + what);
    return words_[next_++];
}

bool CommandArgs::takeOption(const char* name) {
    if (!done() && words_[next_] == name) {
        ++next_;
        return true;
    }
    return false;
}

uint32_t CommandArgs::takeCount(const std::string& option, uint32_t low) {
    const std::string text = take("the number after " + option);
    uint64_t value = 0;
    // With low at 1, as for --frames, 0 is refused and stays free to mean that the option was not
    // given.
    if (!parseUnsigned(text, low, UINT32_MAX, value))
        usageError(option + " " + quotedPiece(text) + ": expected a whole number " + std::to_string(low) +
                   "..4294967295");
    return static_cast<uint32_t>(value);
}

uint32_t CommandArgs::takeTime(const std::string& option) {
    const std::string text = take("the frame number after " + option);
    uint64_t value = 0;
    if (!parseUnsigned(text, 0, UINT32_MAX, value))
        usageError(option + " " + quotedPiece(text) + ": expected a frame number 0..4294967295");
    return static_cast<uint32_t>(value);
}

std::vector<KeyEntry> CommandArgs::takeKeys(const std::string& option) {
    const std::string word = take("the key list after " + option);
    // A key list never starts with "@": what follows it is a file's name.
    // Long lists come that way, past the system's limit on command lines.
    if (!word.empty() && word[0] == '@') {
        const std::string path = word.substr(1);
        if (path.empty())
            usageError(option + " @: expected the name of a key list file after the @");
        // The file's name is the user's word: quoted, so that any byte a name
        // may hold still gives one line.
        const std::string named = option + " @" + quotedWord(path);
        std::vector<uint8_t> bytes;
        try {
            bytes = readWholeFile(path);
        } catch (const HostFailure& failure) {
            // The reader's message may itself begin with the bare path, a colon and a space; that
            // part is cut because the name already stands quoted in front. For a.txt it is 7
            // characters.
            const std::string why = failure.what();
            const bool startsWithPath = why.compare(0, path.size() + 2, path + ": ") == 0;
            fail(named + ": key list file " + (startsWithPath ? why.substr(path.size() + 2) : why));
        }
        const std::string text(bytes.begin(), bytes.end());
        KeyListResult parsed = parseKeyList(text);
        if (!parsed.error.empty())
            fail(named + ": key list file: " + parsed.error);
        return parsed.keys;
    }
    KeyListResult parsed = parseKeyList(word);
    if (!parsed.error.empty())
        fail("key list " + quotedPiece(word) + ": " + parsed.error);
    return parsed.keys;
}

void CommandArgs::takeSize(const std::string& option, int32_t& width, int32_t& height) {
    const std::string text = take("WIDTHxHEIGHT after " + option);
    // The first x splits the word. In 640x480x2 the second part is 480x2, which parseUnsigned
    // refuses; a missing number leaves an empty part, refused too.
    const size_t x = text.find_first_of("xX");
    uint64_t w = 0, h = 0;
    if (x == std::string::npos || !parseUnsigned(text.substr(0, x), 1, kMaxFrameSide, w) ||
        !parseUnsigned(text.substr(x + 1), 1, kMaxFrameSide, h))
        usageError(option + " " + quotedPiece(text) + ": expected WIDTHxHEIGHT, each 1.." +
                   std::to_string(kMaxFrameSide));
    // Both sides are at most kMaxFrameSide, so the casts lose nothing; the caller's values change
    // only once both are good.
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
}
