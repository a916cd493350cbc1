// The host program's key list ("TIME:HUE,SAT ..."), from any text a command
// line may hold. A list it takes has at least one key, times that never fall
// and shifts within the dialog's ranges, and reads back the same from its own
// written form; a list it refuses gets one line that says why, and no keys.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/abi/option.h"
#include "core/keylist/key_list.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "parseKeyList: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

bool sameKeys(const std::vector<KeyEntry>& a, const std::vector<KeyEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].time != b[i].time || a[i].hueShift != b[i].hueShift || a[i].saturationShift != b[i].saturationShift)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const KeyListResult parsed = parseKeyList(text);
    if (!parsed.error.empty()) {
        if (!parsed.keys.empty())
            fail("a refused list still has keys", text);
        if (parsed.error.find('\n') != std::string::npos || parsed.error.find('\r') != std::string::npos)
            fail("the error is not one line", text);
        return 0;
    }
    if (parsed.keys.empty())
        fail("an accepted list has no keys", text);
    for (size_t i = 0; i < parsed.keys.size(); ++i) {
        const KeyEntry& key = parsed.keys[i];
        if (key.hueShift < HUE_MIN || key.hueShift > HUE_MAX || key.saturationShift < SAT_MIN ||
            key.saturationShift > SAT_MAX)
            fail("a shift out of range was taken", text);
        if (i > 0 && key.time < parsed.keys[i - 1].time)
            fail("a falling time was taken", text);
    }
    const std::string written = formatKeyList(parsed.keys);
    const KeyListResult again = parseKeyList(written);
    if (!again.error.empty() || !sameKeys(again.keys, parsed.keys))
        fail("the written list does not read back the same", text);
    return 0;
}
