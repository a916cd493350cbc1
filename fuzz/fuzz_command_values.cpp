// The values of the host program's options, from any command-line words: a
// frame size WIDTHxHEIGHT (the raw stream's), a count, a frame number and a
// key list. Each is taken whole and within its range, or refused with one
// line naming the option; nothing else may escape.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/vfhost/command_args.h"
#include "host/vfhost/dib_frame.h"
#include "host/vfhost/host_failure.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& word) {
    std::fprintf(stderr, "command values: %s for \"%s\"\n", what, word.c_str());
    std::abort();
}

// The value of a whole decimal word, or -1 when it is not one or is beyond
// every range here.
int64_t decimal(const std::string& text) {
    if (text.empty())
        return -1;
    int64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
        v = v * 10 + (c - '0');
        if (v > INT64_C(99999999999))
            return -1;
    }
    return v;
}

void checkRefusal(const HostFailure& failure, const char* option, const std::string& word) {
    const std::string message = failure.what();
    if (message.find('\n') != std::string::npos)
        fail("the message is not one line", word);
    // A key list is named as what it is, or by its option when it names a
    // file.
    const bool named = message.find(option) != std::string::npos ||
                       (std::string(option) == "key list" && message.find("--keys @") != std::string::npos);
    if (!named)
        fail("the message does not name the option", word);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int which = input.ConsumeIntegralInRange<int>(0, 3);
    std::string word = input.ConsumeRemainingBytesAsString();
    word = word.substr(0, word.find('\0')); // a command-line word ends at its first zero
    char name[] = "render";
    std::vector<char> wordBytes(word.begin(), word.end());
    wordBytes.push_back('\0');
    char* argv[] = {name, wordBytes.data()};
    CommandArgs args(2, argv);
    try {
        switch (which) {
        case 0: {
            int32_t width = -1, height = -1;
            args.takeSize("--size", width, height);
            const size_t x = word.find_first_of("xX");
            if (x == std::string::npos || decimal(word.substr(0, x)) != width || decimal(word.substr(x + 1)) != height)
                fail("a size was taken that the word does not say", word);
            if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide)
                fail("a size out of range was taken", word);
            // The raw stream's frame fits the host's size type.
            if (uint64_t(width) * uint64_t(height) * 3 > uint64_t(SIZE_MAX))
                fail("a raw frame of this size does not fit", word);
            break;
        }
        case 1: {
            const uint32_t count = args.takeCount("--frames", 1);
            if (decimal(word) != int64_t(count) || count < 1)
                fail("a count was taken that the word does not say", word);
            break;
        }
        case 2: {
            const uint32_t time = args.takeTime("--time");
            if (decimal(word) != int64_t(time))
                fail("a time was taken that the word does not say", word);
            break;
        }
        default: {
            const std::vector<KeyEntry> keys = args.takeKeys("--keys");
            if (keys.empty())
                fail("a key list without keys was taken", word);
            break;
        }
        }
        if (!args.done())
            fail("the word was not used up", word);
    } catch (const HostFailure& failure) {
        checkRefusal(failure,
                     which == 3   ? "key list"
                     : which == 0 ? "--size"
                     : which == 1 ? "--frames"
                                  : "--time",
                     word);
    }
    return 0;
}
