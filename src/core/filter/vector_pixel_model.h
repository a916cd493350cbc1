// The pixel model of filterRowScalar, vectorised: written once over a vector
// type V of 128-bit lanes. Included only by the kernel files, each of which
// is built with its own instruction set and supplies V; everything here has
// internal linkage, so that no function compiled for one instruction set is
// shared with another file (the linker would keep either copy).
//
// Pixels travel as three byte planes, blue, green and red, each byte of a
// plane one pixel. The order of the pixels within the planes is whatever is
// cheapest to load and store, the same in all three planes. Red-first pixels
// swap the planes of bytes 0 and 2 as they are loaded and stored.
//
// The arithmetic is integer only, and gives the scalar model's bytes exactly:
// - hsvFromBgr's two divisions, by d and by v, are long divisions in 16-bit
//   lanes (the even bytes of each word, then the odd ones), one quotient bit
//   a step: the rounded sixth (60 n + d / 2) / d in six steps, the saturation
//   (v / 2 + 255 d) / v in eight. No floating point, so no control word of
//   the host's can change a result or make the kernel trap.
// - The divisions by 255 and 60 of bgrFromHsv are multiplications by a 16-bit
//   reciprocal, exact for every numerator below 2^16.
// - The hue is kept as a sextant (0..5) and an offset within it; a hue shift
//   of 60 q + p degrees (p in 0..59) adds p to the offset and q to the
//   sextant, modulo 6. That is bgrFromHsv's single wrap and its reading of
//   360 as 0, for every hue and every shift in -180..180.
// - A gray pixel gets saturation 0 and so a chroma of 0, which writes v to
//   all three bytes as the scalar model does; so does a saturation that the
//   step brings to 0.
// The exhaustive tests run every kernel over all 2^24 colours.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/filter/row_filter.h"

#define HUE_KERNEL_INLINE inline __attribute__((always_inline))

namespace {

// The kernels' constants, each filling a vector with one value in every 8-
// or 16-bit unit. The 32-bit build reads them from one table where they
// are used, its address hidden from the compiler: otherwise, short of
// registers, it builds each constant from an immediate inside the loop, three
// instructions where a memory operand costs none. The 64-bit build keeps
// them in registers.
struct SplatValue {
    int32_t bits, value;
};

constexpr SplatValue kSplatValues[] = {
    {8, 1},       {8, 2},          {8, 4},         {8, 5},       {8, 59},    {8, 60},     {8, 0x40},
    {16, 1},      {16, 30},        {16, 60},       {16, 63},     {16, 127},   {16, 128},   {16, 0x00FF},
    {16, 0xFF00}, {16, 34953},     {16, 0x8081},
};
constexpr int32_t kSplatCount = sizeof(kSplatValues) / sizeof(kSplatValues[0]);

constexpr int32_t splatRow(int32_t bits, int32_t value) {
    for (int32_t i = 0; i < kSplatCount; ++i)
        if (kSplatValues[i].bits == bits && kSplatValues[i].value == value)
            return i;
    return -1;
}

struct SplatTable {
    alignas(32) uint8_t rows[kSplatCount][32];
};

constexpr SplatTable splatTable() {
    SplatTable table = {};
    for (int32_t i = 0; i < kSplatCount; ++i)
        for (int32_t b = 0; b < 32; ++b) {
            const int32_t shift = 8 * (b % (kSplatValues[i].bits / 8));
            table.rows[i][b] = static_cast<uint8_t>(static_cast<uint32_t>(kSplatValues[i].value) >> shift);
        }
    return table;
}

constexpr SplatTable kSplats = splatTable();

template <class V, int32_t Bits, int32_t X>
HUE_KERNEL_INLINE typename V::T splat() {
#if defined(__i386__)
    constexpr int32_t row = splatRow(Bits, X);
    static_assert(row >= 0, "a constant missing from kSplatValues");
    const SplatTable* table = &kSplats;
    __asm__("" : "+r"(table));
    return V::loadAligned(table->rows[row]);
#else
    if constexpr (Bits == 8)
        return V::set8(X);
    else
        return V::set16(X);
#endif
}

// What the row's PixelShift comes to, in vectors.
template <class V>
struct KernelShift {
    typename V::T saturationUp;   // the step when positive, else 0
    typename V::T saturationDown; // minus the step when negative, else 0
    typename V::T hueOffset;      // the shift's part within a sextant: 0..59
    typename V::T hueSextant;     // whole sextants of the shift, modulo 6: 0..5
    typename V::T redFirst;       // all ones for red-first pixels, else 0
};

template <class V>
HUE_KERNEL_INLINE KernelShift<V> kernelShift(PixelShift shift, ChannelOrder order) {
    int32_t sextants = shift.hue / 60, offset = shift.hue % 60;
    if (offset < 0) {
        offset += 60;
        sextants -= 1;
    }
    sextants = (sextants % 6 + 6) % 6;
    const int32_t step = shift.saturationStep;
    return {V::set8(step > 0 ? step : 0), V::set8(step < 0 ? -step : 0), V::set8(offset), V::set8(sextants),
            V::set8(order == ChannelOrder::Rgb ? -1 : 0)};
}

// floor(N / d) for N < 2^K d in 16-bit lanes, by long division: the
// remainder and the quotient share each lane, the remainder above bit K and
// the quotient's bits entering from below. With D = d 2^K, each step doubles
// the lane and, where that reaches D, takes D away and sets the new bit:
// 2 R - (D - 1). The smaller of that and 2 R (unsigned) is the one to keep:
// where 2 R < D the difference wraps past 2 R, and it cannot be 0 there,
// since 2 R and D are even. The doubled lane must fit: 2 D - 2 < 2^16.
template <class V, int32_t K>
HUE_KERNEL_INLINE typename V::T longDivide16(typename V::T numerator, typename V::T scaledDivisor) {
    typedef typename V::T T;
    const T takeAway = V::sub16(scaledDivisor, splat<V, 16, 1>());
    T lane = numerator;
    for (int32_t step = 0; step < K; ++step) {
        const T doubled = V::add16(lane, lane);
        lane = V::minUnsigned16(doubled, V::sub16(doubled, takeAway));
    }
    return lane;
}

// The two quotients for the pixels of one byte of every 16-bit word, each
// in its word's low byte: the sixth (60 n + d / 2) / d, below 64 d, and
// the saturation (v / 2 + 255 d) / v, below 256 v.
template <class V>
HUE_KERNEL_INLINE void hsvQuotients16(typename V::T value, typename V::T delta, typename V::T n,
                                      typename V::T& sixth, typename V::T& saturation) {
    typedef typename V::T T;
    const T sixthNumerator = V::add16(V::mulLow16(n, splat<V, 16, 60>()), V::shiftRight16(delta, 1));
    sixth = V::bitAnd(longDivide16<V, 6>(sixthNumerator, V::shiftLeft16(delta, 6)), splat<V, 16, 63>());
    // The saturation's eight bits: the top one apart, by the same smaller-of
    // rule (v 2^7 is below 2^15, so the difference wraps past the numerator),
    // then seven steps, where 2 v 2^7 - 2 fits.
    const T numerator = V::add16(V::sub16(V::shiftLeft16(delta, 8), delta), V::shiftRight16(value, 1));
    const T half = V::shiftLeft16(value, 7);
    const T rest = V::minUnsigned16(numerator, V::sub16(numerator, half));
    const T topBit = V::andNot(V::equal16(rest, numerator), splat<V, 16, 128>());
    saturation = V::bitOr(V::bitAnd(longDivide16<V, 7>(rest, half), splat<V, 16, 127>()), topBit);
}

// hsvFromBgr's quotients for all pixels of the planes: the rounded sixth
// r(n) (0..60) and the saturation (0..255, garbage for gray pixels). The
// even bytes of each 16-bit word, then the odd ones.
template <class V>
HUE_KERNEL_INLINE void hsvQuotients(typename V::T value, typename V::T delta, typename V::T n, typename V::T& sixth,
                                    typename V::T& saturation) {
    typedef typename V::T T;
    const T lowBytes = splat<V, 16, 0x00FF>();
    T sixthEven, sixthOdd, saturationEven, saturationOdd;
    hsvQuotients16<V>(V::bitAnd(value, lowBytes), V::bitAnd(delta, lowBytes), V::bitAnd(n, lowBytes), sixthEven,
                      saturationEven);
    hsvQuotients16<V>(V::shiftRight16(value, 8), V::shiftRight16(delta, 8), V::shiftRight16(n, 8), sixthOdd,
                      saturationOdd);
    sixth = V::bitOr(sixthEven, V::shiftLeft16(sixthOdd, 8));
    saturation = V::bitOr(saturationEven, V::shiftLeft16(saturationOdd, 8));
}

// floor(a / 255) for a below 2^16.
template <class V>
HUE_KERNEL_INLINE typename V::T divide255(typename V::T a) {
    return V::shiftRight16(V::mulHighUnsigned16(a, splat<V, 16, 0x8081>()), 7);
}

// floor(a / 60) for a below 2^16.
template <class V>
HUE_KERNEL_INLINE typename V::T divide60(typename V::T a) {
    return V::shiftRight16(V::mulHighUnsigned16(a, splat<V, 16, 34953>()), 5);
}

// bgrFromHsv's chroma (v s + 127) / 255 and x = (offset chroma + 30) / 60 for
// all pixels of the planes, on 16-bit lanes: the even bytes of each 16-bit
// word, then the odd ones, whose product v s is the high half of the product
// of both bytes in place (a mask rather than a shift, which would compete
// with the divisions for the processor's pipes).
template <class V>
HUE_KERNEL_INLINE void chromaAndRise(typename V::T value, typename V::T saturation, typename V::T offset,
                                     typename V::T& chroma, typename V::T& rise) {
    typedef typename V::T T;
    const T lowBytes = splat<V, 16, 0x00FF>(), highBytes = splat<V, 16, 0xFF00>();
    const T rounding = splat<V, 16, 127>();
    const T chromaEven =
        divide255<V>(V::add16(V::mulLow16(V::bitAnd(value, lowBytes), V::bitAnd(saturation, lowBytes)), rounding));
    const T chromaOdd = divide255<V>(
        V::add16(V::mulHighUnsigned16(V::bitAnd(value, highBytes), V::bitAnd(saturation, highBytes)), rounding));
    const T riseEven = divide60<V>(V::add16(V::mulLow16(V::bitAnd(offset, lowBytes), chromaEven), splat<V, 16, 30>()));
    const T riseOdd = divide60<V>(V::add16(V::mulLow16(V::shiftRight16(offset, 8), chromaOdd), splat<V, 16, 30>()));
    chroma = V::bitOr(chromaEven, V::shiftLeft16(chromaOdd, 8));
    rise = V::bitOr(riseEven, V::shiftLeft16(riseOdd, 8));
}

// bgrFromHsv's sextant table: in every sextant one byte is v, one lo and one
// between, lo + x in the even sextants and v - x in the odd ones. Which byte
// is which comes from a table over the turned sextant (0..11, taken modulo
// 6), one byte per pixel and channel: bit 7 set where the channel is v,
// bit 6 where it is lo, and for blue bit 5 where the sextant is odd.
struct SextantRoles {
    int8_t index[16];
};

constexpr SextantRoles sextantRoles(int32_t channel) {
    SextantRoles roles = {};
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t relative = (i + 2 * channel) % 6; // blue's sextant for this channel
        int32_t bits = 0;
        if (relative == 3 || relative == 4)
            bits |= 0x80;
        if (relative == 0 || relative == 1)
            bits |= 0x40;
        if (channel == 0 && i % 2 == 1)
            bits |= 0x20;
        roles.index[i] = static_cast<int8_t>(bits);
    }
    return roles;
}

constexpr SextantRoles kBlueRoles = sextantRoles(0), kGreenRoles = sextantRoles(1), kRedRoles = sextantRoles(2);

// One channel: v, lo or the byte between, by the top two bits of `roles`.
// (A blend looks at each byte's top bit; adding 0x40 carries bit 6 there
// unless bit 7 is set, where v wins anyway.)
template <class V>
HUE_KERNEL_INLINE typename V::T channelByRole(typename V::T roles, typename V::T value, typename V::T lo,
                                              typename V::T between) {
    return V::blend(V::blend(between, lo, V::add8(roles, splat<V, 8, 0x40>())), value, roles);
}

// What the forward conversion leaves for the shifts and the backward one.
template <class V>
struct HsvPlanes {
    typename V::T value, delta;
    typename V::T sextant;    // 0..5: the hue's sextant
    typename V::T n;          // the byte difference the hue's offset comes from
    typename V::T sixth;      // 0..60: the hue's offset within it
    typename V::T saturation; // 0..255, garbage for gray pixels (delta 0)
};

template <class V>
HUE_KERNEL_INLINE HsvPlanes<V> hsvFromPlanes(typename V::T blue, typename V::T green, typename V::T red) {
    typedef typename V::T T;
    HsvPlanes<V> hsv;
    // Value, d, and the sextant from the largest and the middle byte.
    const T blueGreenMax = V::max8(blue, green), blueGreenMin = V::min8(blue, green);
    hsv.value = V::max8(blueGreenMax, red);
    const T least = V::min8(blueGreenMin, red);
    const T middle = V::max8(blueGreenMin, V::min8(blueGreenMax, red));
    hsv.delta = V::sub8(hsv.value, least);
    const T redLargest = V::equal8(red, hsv.value);
    const T blueLargest = V::andNot(redLargest, V::equal8(blue, hsv.value));
    const T greenAtLeastBlue = V::equal8(blueGreenMax, green);
    const T greenAtLeastRed = V::equal8(V::max8(green, red), green);
    const T redAtLeastBlue = V::equal8(V::max8(red, blue), red);
    // Red largest: 0 when green is at least blue, else 5; blue largest: 3 when
    // green is at least red, else 4; green largest: 1 when red is at least
    // blue, else 2. (A true comparison is -1.)
    const T sextantRed = V::andNot(greenAtLeastBlue, splat<V, 8, 5>());
    const T sextantBlue = V::add8(splat<V, 8, 4>(), greenAtLeastRed);
    const T sextantGreen = V::add8(splat<V, 8, 2>(), redAtLeastBlue);
    hsv.sextant = V::blend(V::blend(sextantGreen, sextantBlue, blueLargest), sextantRed, redLargest);
    // Odd sextants take the largest byte minus the middle one, even ones the
    // middle byte minus the smallest. (A blend looks at each byte's top bit.)
    const T oddSextant = V::shiftLeft16(hsv.sextant, 7);
    hsv.n = V::blend(V::sub8(middle, least), V::sub8(hsv.value, middle), oddSextant);
    return hsv;
}

// What the shifts leave for the backward conversion: four planes, fewer than
// the forward conversion's, since they wait in registers for a block's turn.
template <class V>
struct ShiftedPlanes {
    typename V::T value;
    typename V::T saturation; // 0..255, shifted, 0 for gray pixels
    typename V::T offset;     // 0..59: the shifted hue's offset within its sextant
    typename V::T turned;     // 0..11: the shifted hue's sextant, modulo 6
};

// The divisions and the shifts, apart from the rest: their long chain of
// dependent steps is best hidden behind other blocks' work.
template <class V>
HUE_KERNEL_INLINE ShiftedPlanes<V> divideAndShift(const HsvPlanes<V>& hsv, const KernelShift<V>& shift) {
    typedef typename V::T T;
    const T one = splat<V, 8, 1>();
    T sixth, saturation;
    hsvQuotients<V>(V::max8(hsv.value, one), V::max8(hsv.delta, one), hsv.n, sixth, saturation);
    ShiftedPlanes<V> shifted;
    shifted.value = hsv.value;
    // Saturating byte arithmetic is the clamp to 0..255.
    saturation = V::subSaturated8(V::addSaturated8(saturation, shift.saturationUp), shift.saturationDown);
    shifted.saturation = V::andNot(V::equal8(hsv.delta, V::zero()), saturation);
    const T offset = V::add8(sixth, shift.hueOffset); // 0..119
    const T carry = V::greaterSigned8(offset, splat<V, 8, 59>());
    shifted.offset = V::sub8(offset, V::bitAnd(carry, splat<V, 8, 60>()));
    shifted.turned = V::sub8(V::add8(hsv.sextant, shift.hueSextant), carry);
    return shifted;
}

// Converts shifted planes back into three byte planes.
template <class V>
HUE_KERNEL_INLINE void planesFromHsv(const ShiftedPlanes<V>& hsv, typename V::T& blue, typename V::T& green,
                                     typename V::T& red) {
    typedef typename V::T T;
    T chroma, rise;
    chromaAndRise<V>(hsv.value, hsv.saturation, hsv.offset, chroma, rise);
    const T lo = V::sub8(hsv.value, chroma);
    const T blueRoles = V::shuffle8(V::broadcastLane(kBlueRoles.index), hsv.turned);
    const T between = V::blend(V::add8(lo, rise), V::sub8(hsv.value, rise), V::shiftLeft16(blueRoles, 2));
    blue = channelByRole<V>(blueRoles, hsv.value, lo, between);
    green = channelByRole<V>(V::shuffle8(V::broadcastLane(kGreenRoles.index), hsv.turned), hsv.value, lo, between);
    red = channelByRole<V>(V::shuffle8(V::broadcastLane(kRedRoles.index), hsv.turned), hsv.value, lo, between);
}

// 16 bgr pixels are three 16-byte pieces; byte l of piece j is channel
// (j + l) mod 3, since 16 leaves 1 modulo 3. Blending the pieces by l mod 3
// gives the three planes, each in an order of its own; one byte shuffle each
// brings green and red into blue's order.
struct ByteShuffle {
    int8_t index[16];
};

constexpr ByteShuffle bytesAtResidue(int32_t residue) {
    ByteShuffle s = {};
    for (int32_t l = 0; l < 16; ++l)
        s.index[l] = static_cast<int8_t>(l % 3 == residue ? -1 : 0);
    return s;
}

// The pixel whose channel byte lands at position l of that channel's plane.
constexpr int32_t planePixel(int32_t channel, int32_t l) {
    const int32_t piece = ((channel - l) % 3 + 3) % 3;
    return (16 * piece + l) / 3;
}

// Position `from` of plane `fromChannel` to position `to` of plane
// `toChannel`, for the same pixel.
constexpr ByteShuffle planeReorder(int32_t fromChannel, int32_t toChannel) {
    ByteShuffle s = {};
    for (int32_t to = 0; to < 16; ++to)
        for (int32_t from = 0; from < 16; ++from)
            if (planePixel(fromChannel, from) == planePixel(toChannel, to))
                s.index[to] = static_cast<int8_t>(from);
    return s;
}

constexpr ByteShuffle kResidue1 = bytesAtResidue(1), kResidue2 = bytesAtResidue(2);
constexpr ByteShuffle kGreenToBlueOrder = planeReorder(1, 0), kRedToBlueOrder = planeReorder(2, 0);
constexpr ByteShuffle kBlueToGreenOrder = planeReorder(0, 1), kBlueToRedOrder = planeReorder(0, 2);
// Four 4-byte pixels: the blue bytes first, then green, red, and the fourth.
constexpr ByteShuffle kGroupQuad = {{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}};

template <class V>
HUE_KERNEL_INLINE typename V::T laneConstant(const ByteShuffle& s) {
    return V::broadcastLane(s.index);
}

// The planes of bytes 0, 1 and 2 as blue, green and red, and back.
// (Two blends a block, where a loop compiled for each order would double
// the kernels' code.)
template <class V>
HUE_KERNEL_INLINE void swapForOrder(typename V::T& byte0, typename V::T& byte2, typename V::T redFirst) {
    const typename V::T first = V::blend(byte0, byte2, redFirst);
    byte2 = V::blend(byte2, byte0, redFirst);
    byte0 = first;
}

// A block is 16 pixels per lane. Loading one gives its planes converted
// forward; storing one converts planes back and writes them.
template <class V>
HUE_KERNEL_INLINE HsvPlanes<V> loadBlockTriple(const uint8_t* in, const KernelShift<V>& shift) {
    typedef typename V::T T;
    T piece[3];
    V::loadPieces(in, piece);
    const T residue1 = laneConstant<V>(kResidue1), residue2 = laneConstant<V>(kResidue2);
    // Position l of plane c comes from piece c - l, modulo 3.
    // (The orders are named after the planes of a blue-first pixel.)
    T byte0 = V::blend(V::blend(piece[0], piece[1], residue2), piece[2], residue1);
    const T byte1 = V::blend(V::blend(piece[1], piece[0], residue1), piece[2], residue2);
    T byte2 = V::blend(V::blend(piece[2], piece[1], residue1), piece[0], residue2);
    byte2 = V::shuffle8(byte2, laneConstant<V>(kRedToBlueOrder));
    swapForOrder<V>(byte0, byte2, shift.redFirst);
    return hsvFromPlanes<V>(byte0, V::shuffle8(byte1, laneConstant<V>(kGreenToBlueOrder)), byte2);
}

template <class V>
HUE_KERNEL_INLINE void storeBlockTriple(uint8_t* out, const ShiftedPlanes<V>& hsv, const KernelShift<V>& shift) {
    typedef typename V::T T;
    T byte0, byte1, byte2;
    planesFromHsv<V>(hsv, byte0, byte1, byte2);
    swapForOrder<V>(byte0, byte2, shift.redFirst);
    byte1 = V::shuffle8(byte1, laneConstant<V>(kBlueToGreenOrder));
    byte2 = V::shuffle8(byte2, laneConstant<V>(kBlueToRedOrder));
    const T residue1 = laneConstant<V>(kResidue1), residue2 = laneConstant<V>(kResidue2);
    // Position l of piece j goes to plane j + l, modulo 3.
    T piece[3];
    piece[0] = V::blend(V::blend(byte0, byte1, residue1), byte2, residue2);
    piece[1] = V::blend(V::blend(byte1, byte2, residue1), byte0, residue2);
    piece[2] = V::blend(V::blend(byte2, byte0, residue1), byte1, residue2);
    V::storePieces(out, piece);
}

// 4-byte pixels: the fourth bytes travel beside the planes.
template <class V, class Planes>
struct QuadBlock {
    Planes hsv;
    typename V::T fourth;
};

template <class V>
HUE_KERNEL_INLINE QuadBlock<V, HsvPlanes<V>> loadBlockQuad(const uint8_t* in, const KernelShift<V>& shift) {
    typedef typename V::T T;
    T quad[4];
    for (int q = 0; q < 4; ++q)
        quad[q] = V::shuffle8(V::load(in + q * sizeof(T)), laneConstant<V>(kGroupQuad));
    // Transpose the 4 x 4 words of each lane: planes of blue, green, red and
    // fourth bytes.
    const T blueGreen01 = V::unpackLow32(quad[0], quad[1]), redFourth01 = V::unpackHigh32(quad[0], quad[1]);
    const T blueGreen23 = V::unpackLow32(quad[2], quad[3]), redFourth23 = V::unpackHigh32(quad[2], quad[3]);
    T byte0 = V::unpackLow64(blueGreen01, blueGreen23), byte2 = V::unpackLow64(redFourth01, redFourth23);
    swapForOrder<V>(byte0, byte2, shift.redFirst);
    QuadBlock<V, HsvPlanes<V>> block;
    block.hsv = hsvFromPlanes<V>(byte0, V::unpackHigh64(blueGreen01, blueGreen23), byte2);
    block.fourth = V::unpackHigh64(redFourth01, redFourth23);
    return block;
}

template <class V>
HUE_KERNEL_INLINE void storeBlockQuad(uint8_t* out, const QuadBlock<V, ShiftedPlanes<V>>& block,
                                      const KernelShift<V>& shift) {
    typedef typename V::T T;
    T byte0, byte1, byte2;
    planesFromHsv<V>(block.hsv, byte0, byte1, byte2);
    swapForOrder<V>(byte0, byte2, shift.redFirst);
    const T blueGreenLow = V::unpackLow8(byte0, byte1), blueGreenHigh = V::unpackHigh8(byte0, byte1);
    const T redFourthLow = V::unpackLow8(byte2, block.fourth), redFourthHigh = V::unpackHigh8(byte2, block.fourth);
    V::store(out, V::unpackLow16(blueGreenLow, redFourthLow));
    V::store(out + sizeof(T), V::unpackHigh16(blueGreenLow, redFourthLow));
    V::store(out + 2 * sizeof(T), V::unpackLow16(blueGreenHigh, redFourthHigh));
    V::store(out + 3 * sizeof(T), V::unpackHigh16(blueGreenHigh, redFourthHigh));
}

template <class V, int32_t PixelBytes>
struct BlockFormat;

// A block loaded (Loaded) and a block divided and shifted (Divided).
template <class V>
struct BlockFormat<V, 3> {
    typedef HsvPlanes<V> Loaded;
    typedef ShiftedPlanes<V> Divided;
    static HUE_KERNEL_INLINE Loaded load(const uint8_t* in, const KernelShift<V>& s) {
        return loadBlockTriple<V>(in, s);
    }
    static HUE_KERNEL_INLINE Divided divide(const Loaded& b, const KernelShift<V>& s) {
        return divideAndShift<V>(b, s);
    }
    static HUE_KERNEL_INLINE void store(uint8_t* out, const Divided& b, const KernelShift<V>& s) {
        storeBlockTriple<V>(out, b, s);
    }
};

template <class V>
struct BlockFormat<V, 4> {
    typedef QuadBlock<V, HsvPlanes<V>> Loaded;
    typedef QuadBlock<V, ShiftedPlanes<V>> Divided;
    static HUE_KERNEL_INLINE Loaded load(const uint8_t* in, const KernelShift<V>& s) {
        return loadBlockQuad<V>(in, s);
    }
    static HUE_KERNEL_INLINE Divided divide(const Loaded& b, const KernelShift<V>& s) {
        return {divideAndShift<V>(b.hsv, s), b.fourth};
    }
    static HUE_KERNEL_INLINE void store(uint8_t* out, const Divided& b, const KernelShift<V>& s) {
        storeBlockQuad<V>(out, b, s);
    }
};

// Whole blocks. Each block's forward conversion runs beside the previous
// block's divisions and the backward conversion of the one before: the three
// are independent, which keeps the processor busy where one block's long
// chain of dependent steps would leave it waiting. Each step is compiled
// into the loop once (the module's size): the loop's last turn loads the
// last block again, in vain, rather than have the steps after the loop.
template <class V, int32_t PixelBytes>
__attribute__((noinline)) void filterBlocks(const uint8_t* src, uint8_t* dst, int32_t blocks,
                                            const KernelShift<V>& shift) {
    typedef BlockFormat<V, PixelBytes> Format;
    constexpr intptr_t blockBytes = 16 * V::lanes * PixelBytes;
    const auto block = [&](int32_t i) { return src + (i < blocks ? i : blocks - 1) * blockBytes; };
    // Three blocks in flight: one loaded and converted forward, one divided,
    // one converted back and stored.
    typename Format::Divided older = Format::divide(Format::load(src, shift), shift);
    typename Format::Loaded newer = Format::load(block(1), shift);
    for (int32_t i = 2; i <= blocks; ++i) {
        const typename Format::Loaded next = Format::load(block(i), shift);
        const typename Format::Divided divided = Format::divide(newer, shift);
        Format::store(dst + (i - 2) * blockBytes, older, shift);
        older = divided;
        newer = next;
    }
    Format::store(dst + (blocks - 1) * blockBytes, older, shift);
}

// A row: whole blocks straight from and to the row, the last few pixels
// through a block on the stack, so that nothing past the row is touched. The
// block on the stack goes through the same code (compiled once: the module's
// size).
template <class V, int32_t PixelBytes>
HUE_KERNEL_INLINE void filterRowBlocks(const uint8_t* src, uint8_t* dst, int32_t width,
                                       const KernelShift<V>& shift) {
    constexpr int32_t blockPixels = 16 * V::lanes;
    constexpr intptr_t blockBytes = blockPixels * PixelBytes;
    const int32_t blocks = width / blockPixels;
    if (blocks > 0)
        filterBlocks<V, PixelBytes>(src, dst, blocks, shift);
    const int32_t done = blocks * blockPixels;
    if (done < width) {
        const intptr_t at = static_cast<intptr_t>(done) * PixelBytes;
        const size_t tailBytes = static_cast<size_t>(width - done) * PixelBytes;
        uint8_t block[blockBytes] = {};
        memcpy(block, src + at, tailBytes);
        filterBlocks<V, PixelBytes>(block, block, 1, shift);
        memcpy(dst + at, block, tailBytes);
    }
}

template <class V>
void filterRowKernel(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                     ChannelOrder order) {
    const KernelShift<V> vectorShift = kernelShift<V>(shift, order);
    if (bytesPerPixel == 4)
        filterRowBlocks<V, 4>(src, dst, width, vectorShift);
    else
        filterRowBlocks<V, 3>(src, dst, width, vectorShift);
}

} // namespace
