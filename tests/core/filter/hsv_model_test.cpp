#include <gtest/gtest.h>

#include <algorithm>

#include "core/filter/hsv.h"
#include "core/filter/row_filter.h"
#include "worked_cases.h"

namespace {

TEST(HsvModel, EveryColourAtZeroShifts) {
    int changed = 0, hue360 = 0, worstByte = 0;
    for (uint32_t c = 0; c < (1u << 24); ++c) {
        const uint8_t in[3] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
        HsvPixel hsv;
        hsvFromBgr(&hsv, in);
        hue360 += hsv.hue == 360;
        uint8_t out[3];
        bgrFromHsv(out, &hsv);
        const int largestIn = std::max({in[0], in[1], in[2]}), largestOut = std::max({out[0], out[1], out[2]});
        ASSERT_EQ(largestIn, largestOut) << "colour " << c;
        bool differs = false;
        for (int i = 0; i < 3; ++i) {
            worstByte = std::max(worstByte, std::abs(in[i] - out[i]));
            differs |= in[i] != out[i];
        }
        changed += differs;
    }
    EXPECT_EQ(changed, 7529340);
    EXPECT_EQ(hue360, 9452);
    EXPECT_LE(worstByte, 2);
}

TEST(HsvModel, ForwardConversion) {
    struct Case {
        uint8_t bgr[3];
        HsvPixel hsv;
    };
    const Case cases[] = {
        {{10, 20, 30}, {30, 170, 30}},
        {{1, 0, 255}, {360, 255, 255}},
        {{0, 254, 255}, {60, 255, 255}},
        {{7, 7, 7}, {HUE_UNDEFINED, 0, 7}},
        {{43, 0, 255}, {350, 255, 255}},
        {{0, 41, 255}, {10, 255, 255}},
        {{30, 20, 10}, {210, 170, 30}},
        // Two equal bytes land on a sextant's base.
        {{0, 0, 9}, {0, 255, 9}},
        {{0, 9, 9}, {60, 255, 9}},
        {{0, 9, 0}, {120, 255, 9}},
        {{9, 9, 0}, {180, 255, 9}},
        {{9, 0, 0}, {240, 255, 9}},
        {{9, 0, 9}, {300, 255, 9}},
    };
    for (const Case& c : cases) {
        HsvPixel hsv;
        hsvFromBgr(&hsv, c.bgr);
        EXPECT_EQ(hsv.hue, c.hsv.hue) << int(c.bgr[0]) << "," << int(c.bgr[1]) << "," << int(c.bgr[2]);
        EXPECT_EQ(hsv.saturation, c.hsv.saturation);
        EXPECT_EQ(hsv.value, c.hsv.value);
    }
}

TEST(HsvModel, WorkedPixelsThroughTheRowFilter) {
    for (const PixelCase& c : pixelCases()) {
        HueOption option = {};
        option.hueShift = c.hueShift;
        option.saturationShift = c.saturationShift;
        uint8_t out[3] = {0xEE, 0xEE, 0xEE};
        filterRowScalar(c.in, out, 1, 3, pixelShiftFromOption(option), ChannelOrder::Bgr);
        EXPECT_EQ(out[0], c.out[0]) << c.name;
        EXPECT_EQ(out[1], c.out[1]) << c.name;
        EXPECT_EQ(out[2], c.out[2]) << c.name;
    }
}

TEST(HsvModel, SaturationStepTruncates) {
    const std::pair<int32_t, int32_t> cases[] = {{-10, -25}, {10, 25},     {-1, -2},   {1, 2},
                                                 {57, 145},  {-100, -255}, {100, 255}, {0, 0}};
    for (auto [shift, step] : cases) {
        HueOption option = {};
        option.saturationShift = shift;
        EXPECT_EQ(pixelShiftFromOption(option).saturationStep, step) << shift;
    }
}

// A key extrapolated past its neighbours can give any shift: the colour must
// be that of the shift modulo 360, and nothing may overflow.
TEST(HsvModel, ShiftsOutsideTheirRanges) {
    const int32_t hues[] = {181, 359, 360, 540, 721, -181, -360, -541, 2147483647, -2147483647 - 1};
    for (int32_t hue : hues) {
        HueOption wide = {}, reduced = {};
        wide.hueShift = hue;
        reduced.hueShift = static_cast<int32_t>(((static_cast<int64_t>(hue) % 360) + 360) % 360);
        if (reduced.hueShift > 180)
            reduced.hueShift -= 360;
        for (uint32_t c = 0; c < (1u << 24); c += 4099) {
            const uint8_t in[3] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
            uint8_t a[3], b[3];
            filterRowScalar(in, a, 1, 3, pixelShiftFromOption(wide), ChannelOrder::Bgr);
            filterRowScalar(in, b, 1, 3, pixelShiftFromOption(reduced), ChannelOrder::Bgr);
            ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "hue shift " << hue << " colour " << c;
        }
    }
    HueOption huge = {};
    huge.saturationShift = 2147483647;
    EXPECT_EQ(pixelShiftFromOption(huge).saturationStep, 255);
    huge.saturationShift = -2147483647 - 1;
    EXPECT_EQ(pixelShiftFromOption(huge).saturationStep, -255);
}

TEST(HsvModel, BackwardConversionReducesAnyHue) {
    // Directly given hues beyond one wrap come out as their remainder.
    for (int32_t h : {-1000, -361, 721, 1000}) {
        const HsvPixel wide = {h, 200, 180};
        const HsvPixel reduced = {((h % 360) + 360) % 360, 200, 180};
        uint8_t a[3], b[3];
        bgrFromHsv(a, &wide);
        bgrFromHsv(b, &reduced);
        EXPECT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << h;
    }
}

} // namespace
