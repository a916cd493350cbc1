// The key procedure driven as a host may drive it: any operation code (upper
// 16 bits included), any time, any option values, over a small pool of
// records that the procedure itself allocates and frees. The interpolation's
// wrapping arithmetic must stay defined behaviour (the sanitizers abort on
// signed overflow and on an out-of-range conversion), and every operation must
// do what it says and nothing else; the pool is released at the end, so a leak
// shows as one. The host's SSE settings vary from call to call.
#include <fuzzer/FuzzedDataProvider.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/keys/key_proc.h"

namespace {

constexpr int kPool = 4;

// Round to nearest with everything masked, then the other rounding modes,
// flushing of denormals, and a host's unmasked invalid, zero-divide and
// overflow exceptions.
constexpr unsigned int kDefaultWord = 0x1F80;
constexpr unsigned int kHostWords[] = {0x1F80, 0x3F80, 0x5F80, 0x7F80, 0x9FC0, 0x1900, 0xF9C0};
constexpr size_t kHostWordCount = sizeof kHostWords / sizeof kHostWords[0];

[[noreturn]] void fail(const char* what, uint32_t op, uint32_t time) {
    std::fprintf(stderr, "hueKeyProc: %s (op 0x%08x, time %u)\n", what, op, time);
    std::abort();
}

bool sameBytes(const HueOption& a, const HueOption& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The pool's records and a snapshot of their contents.
struct Pool {
    HueOption* record[kPool] = {};
    HueOption before[kPool];
    void snapshot() {
        for (int i = 0; i < kPool; ++i)
            if (record[i] != nullptr)
                before[i] = *record[i];
    }
    // True when every live record but `except` is as in the snapshot.
    bool unchangedBut(const HueOption* except) const {
        for (int i = 0; i < kPool; ++i)
            if (record[i] != nullptr && record[i] != except && !sameBytes(*record[i], before[i]))
                return false;
        return true;
    }
};

void fillOption(FuzzedDataProvider& input, HueOption& option) {
    const uint8_t fill = input.ConsumeIntegral<uint8_t>();
    std::memset(option.reserved, fill, sizeof option.reserved);
    if (input.ConsumeBool()) {
        option.hueShift = input.ConsumeIntegralInRange<int32_t>(HUE_MIN, HUE_MAX);
        option.saturationShift = input.ConsumeIntegralInRange<int32_t>(SAT_MIN, SAT_MAX);
    } else {
        option.hueShift = input.ConsumeIntegral<int32_t>();
        option.saturationShift = input.ConsumeIntegral<int32_t>();
    }
}

uint32_t pickTime(FuzzedDataProvider& input, uint32_t near) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return near;
    case 1:
        return near + input.ConsumeIntegralInRange<uint32_t>(0, 40) - 20; // wraps near 0 and 2^32
    default:
        return input.ConsumeIntegral<uint32_t>();
    }
}

bool within(int32_t value, int32_t a, int32_t b) {
    return a <= b ? a <= value && value <= b : b <= value && value <= a;
}

// Interpolation between two keys whose options live outside the pool.
void interpolateOnce(FuzzedDataProvider& input, Pool& pool, uint32_t op) {
    HueOption fromOption, toOption;
    fillOption(input, fromOption);
    fillOption(input, toOption);
    const Key from = {input.ConsumeIntegral<uint32_t>(), &fromOption};
    const Key to = {pickTime(input, from.time), &toOption};
    const uint32_t time = pickTime(input, input.ConsumeBool() ? from.time : to.time);
    const int slot = input.ConsumeIntegralInRange<int>(0, kPool - 1);
    if (pool.record[slot] == nullptr)
        return;
    HueOption* target = pool.record[slot];
    pool.snapshot();
    const HueOption old = *target, fromBefore = fromOption, toBefore = toOption;

    // The host's SSE settings: any rounding mode, flushing, unmasked
    // exceptions. The answer must be the one the defaults give.
    HueOption underDefaults = old;
    HueOption* defaultsTarget = &underDefaults;
    const int32_t defaultResult = hueKeyProc(op, time, &defaultsTarget, &from, &to);
    const unsigned int hostWord = kHostWords[input.ConsumeIntegralInRange<size_t>(0, kHostWordCount - 1)];
    _mm_setcsr(hostWord);
    const int32_t result = hueKeyProc(op, time, &pool.record[slot], &from, &to);
    const unsigned int wordAfter = _mm_getcsr();
    _mm_setcsr(kDefaultWord);
    if ((wordAfter & ~0x3Fu) != hostWord)
        fail("the host's SSE control word was not put back", op, time);
    if (result != defaultResult || !sameBytes(*target, underDefaults))
        fail("the host's SSE settings changed the interpolation", op, time);
    if (pool.record[slot] != target)
        fail("interpolation moved the target pointer", op, time);
    if (!sameBytes(fromOption, fromBefore) || !sameBytes(toOption, toBefore) || !pool.unchangedBut(target))
        fail("interpolation wrote outside its target", op, time);
    if (time == from.time) {
        if (result != 1 || !sameBytes(*target, fromOption))
            fail("at the first key's time the first key's record is not copied whole", op, time);
        return;
    }
    if (time == to.time) {
        if (result != 1 || !sameBytes(*target, toOption))
            fail("at the later key's time the later key's record is not copied whole", op, time);
        return;
    }
    if (from.time == to.time) {
        if (result != 0 || !sameBytes(*target, old))
            fail("two keys at one time: not declined, or the target changed", op, time);
        return;
    }
    if (result != 1 || std::memcmp(target->reserved, old.reserved, sizeof old.reserved) != 0)
        fail("a computed option changed the reserved bytes or was refused", op, time);
    // Strictly between the keys (unsigned), a difference that does not wrap
    // gives a value between the two keys' values.
    if (time - from.time < to.time - from.time) {
        const int64_t dh = int64_t(toOption.hueShift) - fromOption.hueShift;
        const int64_t ds = int64_t(toOption.saturationShift) - fromOption.saturationShift;
        if (dh == int32_t(dh) && !within(target->hueShift, fromOption.hueShift, toOption.hueShift))
            fail("interpolated hue outside its keys' values", op, time);
        if (ds == int32_t(ds) && !within(target->saturationShift, fromOption.saturationShift, toOption.saturationShift))
            fail("interpolated saturation outside its keys' values", op, time);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Pool pool;
    for (int steps = 0; steps < 64 && input.remaining_bytes() > 0; ++steps) {
        // Mostly the four operations, sometimes any code; the upper 16 bits are noise.
        uint32_t low =
            input.ConsumeBool() ? input.ConsumeIntegralInRange<uint32_t>(0, 5) : input.ConsumeIntegral<uint16_t>();
        const uint32_t op = (input.ConsumeBool() ? uint32_t(input.ConsumeIntegral<uint16_t>()) << 16 : 0) | low;
        const int slot = input.ConsumeIntegralInRange<int>(0, kPool - 1);
        const uint32_t time = input.ConsumeIntegral<uint32_t>();
        switch (op & 0xFFFF) {
        case KEY_INTERPOLATE:
            interpolateOnce(input, pool, op);
            break;
        case KEY_ALLOC: {
            if (pool.record[slot] != nullptr)
                break; // a host allocates into an empty pointer
            pool.snapshot();
            if (hueKeyProc(op, time, &pool.record[slot], nullptr, nullptr) != 1 || pool.record[slot] == nullptr)
                fail("allocation failed", op, time);
            static const HueOption zero = {};
            if (!sameBytes(*pool.record[slot], zero))
                fail("a new record is not zero-filled", op, time);
            if (!pool.unchangedBut(pool.record[slot]))
                fail("allocation wrote into another record", op, time);
            break;
        }
        case KEY_FREE: {
            HueOption* record = pool.record[slot];
            if (hueKeyProc(op, time, &pool.record[slot], nullptr, nullptr) != 1)
                fail("release did not give 1", op, time);
            if (pool.record[slot] != record)
                fail("release changed the host's pointer", op, time);
            pool.record[slot] = nullptr; // released, or null all along
            break;
        }
        case KEY_COPY: {
            const int source = input.ConsumeIntegralInRange<int>(0, kPool - 1);
            if (pool.record[slot] == nullptr || pool.record[source] == nullptr)
                break;
            HueOption fresh;
            fillOption(input, fresh);
            if (source != slot)
                *pool.record[source] = fresh;
            const Key from = {input.ConsumeIntegral<uint32_t>(), pool.record[source]};
            const HueOption expected = *pool.record[source];
            pool.snapshot();
            if (hueKeyProc(op, time, &pool.record[slot], &from, nullptr) != 1 ||
                !sameBytes(*pool.record[slot], expected) || !pool.unchangedBut(pool.record[slot]))
                fail("copy is not a whole copy of its source alone", op, time);
            break;
        }
        default: {
            pool.snapshot();
            HueOption* record = pool.record[slot];
            // Nothing is done: even wild key addresses are never followed.
            const Key* wild = reinterpret_cast<const Key*>(uintptr_t(0x10));
            if (hueKeyProc(op, time, &pool.record[slot], wild, wild) != 1 || pool.record[slot] != record ||
                !pool.unchangedBut(nullptr))
                fail("an unknown code did something", op, time);
            break;
        }
        }
    }
    for (HueOption*& record : pool.record)
        if (record != nullptr)
            hueKeyProc(KEY_FREE, 0, &record, nullptr, nullptr);
    return 0;
}
