/*
 * Drives hueKeyProc through its operation codes, interpolation, allocation, copying and freeing,
 * and checks that unknown codes change nothing. Option records are built with a distinct fill in
 * their reserved bytes, so that a comparison tells a whole record copied from shifts written alone
 * or a target left untouched. The procedure receives the address of a record pointer: allocation
 * sets that pointer, while interpolation and copying write to the record behind it. The two
 * default options are compared byte for byte as well.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/keys/key_proc.h"
#include "worked_cases.h"

namespace {

HueOption optionOf(int32_t hue, int32_t sat, uint8_t fill) {
    HueOption o;
    std::memset(o.reserved, fill, sizeof o.reserved);
    o.hueShift = hue;
    o.saturationShift = sat;
    return o;
}

TEST(KeyInterpolation, WorkedCases) {
    for (const InterpolationCase& c : interpolationCases()) {
        HueOption a = optionOf(c.fromHue, c.fromSat, 0xA1), b = optionOf(c.toHue, c.toSat, 0xB2);
        const Key from{c.fromTime, &a}, to{c.toTime, &b};
        // 7777 lies far outside the shift ranges, so a field left unwritten shows up in the checks
        // below.
        HueOption out = optionOf(7777, 7777, 0xCC);
        HueOption* target = &out;
        EXPECT_EQ(hueKeyProc(KEY_INTERPOLATE, c.time, &target, &from, &to), 1) << c.name;
        EXPECT_EQ(out.hueShift, c.hue) << c.name << " at " << c.time;
        EXPECT_EQ(out.saturationShift, c.sat) << c.name << " at " << c.time;
        // Computed values leave the target's reserved bytes; exact key times copy the key's.
        const uint8_t expectedFill = c.time == c.fromTime ? 0xA1 : c.time == c.toTime ? 0xB2 : 0xCC;
        for (uint8_t byte : out.reserved)
            ASSERT_EQ(byte, expectedFill) << c.name << " at " << c.time;
    }
}

// Keys at 5 and 5 leave no span to interpolate over. Time 5 matches both and the earlier key wins;
// time 6 matches neither, and the call returns 0.
TEST(KeyInterpolation, KeysSharingATime) {
    HueOption a = optionOf(1, 2, 0x11), b = optionOf(3, 4, 0x22);
    const Key from{5, &a}, to{5, &b};
    HueOption out = optionOf(9, 9, 0x33);
    HueOption* target = &out;
    EXPECT_EQ(hueKeyProc(KEY_INTERPOLATE, 5, &target, &from, &to), 1);
    EXPECT_EQ(0, std::memcmp(&out, &a, sizeof out)) << "the earlier key's whole record";

    HueOption untouched = optionOf(9, 9, 0x33);
    out = untouched;
    EXPECT_EQ(hueKeyProc(KEY_INTERPOLATE, 6, &target, &from, &to), 0);
    EXPECT_EQ(0, std::memcmp(&out, &untouched, sizeof out)) << "declined: nothing written";
}

TEST(KeyProcedure, AllocFreeAndCopy) {
    // A junk pointer goes in, as allocation must replace it without reading through it.
    HueOption* record = reinterpret_cast<HueOption*>(0x1);
    ASSERT_EQ(hueKeyProc(KEY_ALLOC, 0, &record, nullptr, nullptr), 1);
    ASSERT_NE(record, nullptr);
    const HueOption zero = {};
    EXPECT_EQ(0, std::memcmp(record, &zero, sizeof zero)) << "28 zero bytes";

    HueOption source = optionOf(-7, 8, 0x5A);
    const Key from{0, &source};
    // Only the low 16 bits of the code count.
    EXPECT_EQ(hueKeyProc(0xABCD0000u | KEY_COPY, 0, &record, &from, nullptr), 1);
    EXPECT_EQ(0, std::memcmp(record, &source, sizeof source));

    HueOption* const address = record;
    EXPECT_EQ(hueKeyProc(KEY_FREE, 0, &record, nullptr, nullptr), 1);
    EXPECT_EQ(record, address) << "the pointer is not cleared";

    HueOption* none = nullptr;
    EXPECT_EQ(hueKeyProc(KEY_FREE, 0, &none, nullptr, nullptr), 1);
}

TEST(KeyProcedure, UnknownCodesDoNothing) {
    HueOption out = optionOf(1, 2, 0x44);
    const HueOption before = out;
    HueOption* target = &out;
    HueOption source = optionOf(5, 6, 0x55);
    const Key key{0, &source};
    // 0x10004 has 4 in its low 16 bits and must be as unknown as 4 itself; 0x8000 and 0xFFFF have
    // the top bit of those 16 set.
    for (uint32_t op : {4u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x10004u}) {
        EXPECT_EQ(hueKeyProc(op, 0, &target, &key, &key), 1) << op;
        EXPECT_EQ(0, std::memcmp(&out, &before, sizeof out)) << op;
    }
}

// The fill of 0 makes the reserved bytes part of the check: they must be zero in both defaults.
TEST(KeyProcedure, DefaultOptions) {
    const HueOption first = optionOf(-10, -10, 0), later = optionOf(10, 10, 0);
    EXPECT_EQ(0, std::memcmp(&hueFirstKeyOption, &first, sizeof first));
    EXPECT_EQ(0, std::memcmp(&hueLaterKeyOption, &later, sizeof later));
}

} // namespace
