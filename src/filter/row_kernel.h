// The pixel model of filterRowScalar, vectorised: written once over a vector
// type V of 128-bit lanes. Included only by the kernel files, each of which
// is built with its own instruction set and supplies V; everything here has
// internal linkage, so that no function compiled for one instruction set is
// shared with another file (the linker would keep either copy).
//
// Pixels travel as three byte planes, blue, green and red, each byte of a
// plane one pixel. The order of the pixels within the planes is whatever is
// cheapest to load and store, the same in all three planes. Red-first pixels
// swap the planes of bytes 0 and 2 as they are loaded and stored, which costs
// nothing: it only renames registers.
//
// The arithmetic gives the scalar model's bytes exactly:
// - hsvFromBgr's two divisions run in single precision, on 32-bit lanes that
//   each hold one byte of a plane's 32-bit word scaled by 1, 2^8 or 2^16. The
//   scale is the same for a quotient's numerator and divisor, so it cancels,
//   and exactly.
// - The hue's rounded sixth (60 n + d / 2) / d is 60 n / d rounded half up:
//   the two differ only where 120 n + d is a multiple of 2 d, which needs an
//   even d, where they agree. Likewise the saturation (v / 2 + 255 d) / v is
//   255 d / v rounded half up. The kernels round to nearest after raising
//   the quotients by 2^-10 n / d and 2^-10 d / v: a tie m / 2 (m odd) gains
//   at least m 2^-10 / 510, over thirty times the rounding error of the
//   product and the quotient (at most m 2^-23), and so rounds up; any other
//   quotient lies at least 1 / 510 from a half, more than the nudge (at most
//   2^-10) and the error together. The kernels set round-to-nearest for the
//   row and give the caller's control word back.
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

#include "filter/pixel_loop.h"
#include "keys/default_rounding.h"

#define HUE_KERNEL_INLINE inline __attribute__((always_inline))

namespace {

// What the row's PixelShift comes to, in vectors.
template <class V>
struct KernelShift {
    typename V::T saturationUp;   // the step when positive, else 0
    typename V::T saturationDown; // minus the step when negative, else 0
    typename V::T hueOffset;      // the shift's part within a sextant: 0..59
    typename V::T hueSextant;     // whole sextants of the shift, modulo 6: 0..5
};

template <class V>
HUE_KERNEL_INLINE KernelShift<V> kernelShift(PixelShift shift) {
    int32_t sextants = shift.hue / 60, offset = shift.hue % 60;
    if (offset < 0) {
        offset += 60;
        sextants -= 1;
    }
    sextants = (sextants % 6 + 6) % 6;
    const int32_t step = shift.saturationStep;
    return {V::set8(step > 0 ? step : 0), V::set8(step < 0 ? -step : 0), V::set8(offset), V::set8(sextants)};
}

// The two quotients of hsvFromBgr for the pixels of one byte of every 32-bit
// word, each in its word's low byte: the rounded sixth r(n) and the
// saturation. `delta` and `value` at least 1; a gray pixel's saturation comes
// out as garbage here and is cleared later.
template <class V>
HUE_KERNEL_INLINE void hsvQuotients32(typename V::T value, typename V::T delta, typename V::T n,
                                      typename V::T& sixth, typename V::T& saturation) {
    const typename V::F d = V::toFloat(delta);
    sixth = V::roundToNearest(V::divide(V::multiply(V::toFloat(n), V::setF(60.0f + 1.0f / 1024)), d));
    saturation = V::roundToNearest(V::divide(V::multiply(d, V::setF(255.0f + 1.0f / 1024)), V::toFloat(value)));
}

// The word-lane byte k of `x` scaled by 2^(8k) for k = 0, 1, 2 (a mask
// keeps it in place), and moved down for k = 3, which would not stay
// positive.
template <class V, int32_t Byte>
HUE_KERNEL_INLINE typename V::T wordByte(typename V::T x) {
    if (Byte == 3)
        return V::shiftRight32(x, 24);
    return V::bitAnd(x, V::set32(0xFF << (8 * Byte)));
}

// Four word-lane bytes back into one plane.
template <class V>
HUE_KERNEL_INLINE typename V::T fromWordBytes(typename V::T byte0, typename V::T byte1, typename V::T byte2,
                                              typename V::T byte3) {
    return V::bitOr(V::bitOr(byte0, V::shiftLeft32(byte1, 8)),
                    V::bitOr(V::shiftLeft32(byte2, 16), V::shiftLeft32(byte3, 24)));
}

// hsvFromBgr's quotients for all pixels of the planes: the rounded sixth
// r(n) (0..60) and the saturation (0..255, garbage for gray pixels).
template <class V>
HUE_KERNEL_INLINE void hsvQuotients(typename V::T value, typename V::T delta, typename V::T n, typename V::T& sixth,
                                    typename V::T& saturation) {
    typedef typename V::T T;
    T sixth0, sixth1, sixth2, sixth3, saturation0, saturation1, saturation2, saturation3;
    hsvQuotients32<V>(wordByte<V, 0>(value), wordByte<V, 0>(delta), wordByte<V, 0>(n), sixth0, saturation0);
    hsvQuotients32<V>(wordByte<V, 1>(value), wordByte<V, 1>(delta), wordByte<V, 1>(n), sixth1, saturation1);
    hsvQuotients32<V>(wordByte<V, 2>(value), wordByte<V, 2>(delta), wordByte<V, 2>(n), sixth2, saturation2);
    hsvQuotients32<V>(wordByte<V, 3>(value), wordByte<V, 3>(delta), wordByte<V, 3>(n), sixth3, saturation3);
    sixth = fromWordBytes<V>(sixth0, sixth1, sixth2, sixth3);
    saturation = fromWordBytes<V>(saturation0, saturation1, saturation2, saturation3);
}

// floor(a / 255) for a below 2^16.
template <class V>
HUE_KERNEL_INLINE typename V::T divide255(typename V::T a) {
    return V::shiftRight16(V::mulHighUnsigned16(a, V::set16(0x8081)), 7);
}

// floor(a / 60) for a below 2^16.
template <class V>
HUE_KERNEL_INLINE typename V::T divide60(typename V::T a) {
    return V::shiftRight16(V::mulHighUnsigned16(a, V::set16(34953)), 5);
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
    const T lowBytes = V::set16(0x00FF), highBytes = V::set16(0xFF00);
    const T chromaEven =
        divide255<V>(V::add16(V::mulLow16(V::bitAnd(value, lowBytes), V::bitAnd(saturation, lowBytes)), V::set16(127)));
    const T chromaOdd = divide255<V>(
        V::add16(V::mulHighUnsigned16(V::bitAnd(value, highBytes), V::bitAnd(saturation, highBytes)), V::set16(127)));
    const T riseEven = divide60<V>(V::add16(V::mulLow16(V::bitAnd(offset, lowBytes), chromaEven), V::set16(30)));
    const T riseOdd = divide60<V>(V::add16(V::mulLow16(V::shiftRight16(offset, 8), chromaOdd), V::set16(30)));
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
    return V::blend(V::blend(between, lo, V::add8(roles, V::set8(0x40))), value, roles);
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
    const T sextantRed = V::andNot(greenAtLeastBlue, V::set8(5));
    const T sextantBlue = V::add8(V::set8(4), greenAtLeastRed);
    const T sextantGreen = V::add8(V::set8(2), redAtLeastBlue);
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

// The divisions and the shifts, apart from the rest: the divisions' long
// latency is best hidden behind other blocks' work.
template <class V>
HUE_KERNEL_INLINE ShiftedPlanes<V> divideAndShift(const HsvPlanes<V>& hsv, const KernelShift<V>& shift) {
    typedef typename V::T T;
    const T one = V::set8(1);
    T sixth, saturation;
    hsvQuotients<V>(V::max8(hsv.value, one), V::max8(hsv.delta, one), hsv.n, sixth, saturation);
    ShiftedPlanes<V> shifted;
    shifted.value = hsv.value;
    // Saturating byte arithmetic is the clamp to 0..255.
    saturation = V::subSaturated8(V::addSaturated8(saturation, shift.saturationUp), shift.saturationDown);
    shifted.saturation = V::andNot(V::equal8(hsv.delta, V::zero()), saturation);
    const T offset = V::add8(sixth, shift.hueOffset); // 0..119
    const T carry = V::greaterSigned8(offset, V::set8(59));
    shifted.offset = V::sub8(offset, V::bitAnd(carry, V::set8(60)));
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
template <class T, ChannelOrder Order>
HUE_KERNEL_INLINE void swapForOrder(T& byte0, T& byte2) {
    if (Order == ChannelOrder::Rgb) {
        const T red = byte0;
        byte0 = byte2;
        byte2 = red;
    }
}

// A block is 16 pixels per lane. Loading one gives its planes converted
// forward; storing one converts planes back and writes them.
template <class V, ChannelOrder Order>
HUE_KERNEL_INLINE HsvPlanes<V> loadBlockTriple(const uint8_t* in) {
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
    swapForOrder<T, Order>(byte0, byte2);
    return hsvFromPlanes<V>(byte0, V::shuffle8(byte1, laneConstant<V>(kGreenToBlueOrder)), byte2);
}

template <class V, ChannelOrder Order>
HUE_KERNEL_INLINE void storeBlockTriple(uint8_t* out, const ShiftedPlanes<V>& hsv) {
    typedef typename V::T T;
    T byte0, byte1, byte2;
    planesFromHsv<V>(hsv, byte0, byte1, byte2);
    swapForOrder<T, Order>(byte0, byte2);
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

template <class V, ChannelOrder Order>
HUE_KERNEL_INLINE QuadBlock<V, HsvPlanes<V>> loadBlockQuad(const uint8_t* in) {
    typedef typename V::T T;
    T quad[4];
    for (int q = 0; q < 4; ++q)
        quad[q] = V::shuffle8(V::load(in + q * sizeof(T)), laneConstant<V>(kGroupQuad));
    // Transpose the 4 x 4 words of each lane: planes of blue, green, red and
    // fourth bytes.
    const T blueGreen01 = V::unpackLow32(quad[0], quad[1]), redFourth01 = V::unpackHigh32(quad[0], quad[1]);
    const T blueGreen23 = V::unpackLow32(quad[2], quad[3]), redFourth23 = V::unpackHigh32(quad[2], quad[3]);
    T byte0 = V::unpackLow64(blueGreen01, blueGreen23), byte2 = V::unpackLow64(redFourth01, redFourth23);
    swapForOrder<T, Order>(byte0, byte2);
    QuadBlock<V, HsvPlanes<V>> block;
    block.hsv = hsvFromPlanes<V>(byte0, V::unpackHigh64(blueGreen01, blueGreen23), byte2);
    block.fourth = V::unpackHigh64(redFourth01, redFourth23);
    return block;
}

template <class V, ChannelOrder Order>
HUE_KERNEL_INLINE void storeBlockQuad(uint8_t* out, const QuadBlock<V, ShiftedPlanes<V>>& block) {
    typedef typename V::T T;
    T byte0, byte1, byte2;
    planesFromHsv<V>(block.hsv, byte0, byte1, byte2);
    swapForOrder<T, Order>(byte0, byte2);
    const T blueGreenLow = V::unpackLow8(byte0, byte1), blueGreenHigh = V::unpackHigh8(byte0, byte1);
    const T redFourthLow = V::unpackLow8(byte2, block.fourth), redFourthHigh = V::unpackHigh8(byte2, block.fourth);
    V::store(out, V::unpackLow16(blueGreenLow, redFourthLow));
    V::store(out + sizeof(T), V::unpackHigh16(blueGreenLow, redFourthLow));
    V::store(out + 2 * sizeof(T), V::unpackLow16(blueGreenHigh, redFourthHigh));
    V::store(out + 3 * sizeof(T), V::unpackHigh16(blueGreenHigh, redFourthHigh));
}

template <class V, int32_t PixelBytes, ChannelOrder Order>
struct BlockFormat;

// A block loaded (Loaded) and a block divided and shifted (Divided).
template <class V, ChannelOrder Order>
struct BlockFormat<V, 3, Order> {
    typedef HsvPlanes<V> Loaded;
    typedef ShiftedPlanes<V> Divided;
    static HUE_KERNEL_INLINE Loaded load(const uint8_t* in) { return loadBlockTriple<V, Order>(in); }
    static HUE_KERNEL_INLINE Divided divide(const Loaded& b, const KernelShift<V>& s) {
        return divideAndShift<V>(b, s);
    }
    static HUE_KERNEL_INLINE void store(uint8_t* out, const Divided& b) { storeBlockTriple<V, Order>(out, b); }
};

template <class V, ChannelOrder Order>
struct BlockFormat<V, 4, Order> {
    typedef QuadBlock<V, HsvPlanes<V>> Loaded;
    typedef QuadBlock<V, ShiftedPlanes<V>> Divided;
    static HUE_KERNEL_INLINE Loaded load(const uint8_t* in) { return loadBlockQuad<V, Order>(in); }
    static HUE_KERNEL_INLINE Divided divide(const Loaded& b, const KernelShift<V>& s) {
        return {divideAndShift<V>(b.hsv, s), b.fourth};
    }
    static HUE_KERNEL_INLINE void store(uint8_t* out, const Divided& b) { storeBlockQuad<V, Order>(out, b); }
};

// A row: whole blocks straight from and to the row, the last few pixels
// through a block on the stack, so that nothing past the row is touched.
// Each block's forward conversion runs beside the previous block's divisions
// and the backward conversion of the one before: the three are independent,
// which keeps the processor busy where one block's long chain of dependent
// steps would leave it waiting.
template <class V, int32_t PixelBytes, ChannelOrder Order>
HUE_KERNEL_INLINE void filterRowBlocks(const uint8_t* src, uint8_t* dst, int32_t width,
                                       const KernelShift<V>& shift) {
    typedef BlockFormat<V, PixelBytes, Order> Format;
    constexpr int32_t blockPixels = 16 * V::lanes;
    constexpr intptr_t blockBytes = blockPixels * PixelBytes;
    const int32_t blocks = width / blockPixels;
    // Three blocks in flight: one loaded and converted forward, one divided,
    // one converted back and stored.
    if (blocks >= 2) {
        typename Format::Divided older = Format::divide(Format::load(src), shift);
        typename Format::Loaded newer = Format::load(src + blockBytes);
        for (int32_t i = 2; i < blocks; ++i) {
            const typename Format::Loaded next = Format::load(src + i * blockBytes);
            const typename Format::Divided divided = Format::divide(newer, shift);
            Format::store(dst + (i - 2) * blockBytes, older);
            older = divided;
            newer = next;
        }
        Format::store(dst + (blocks - 2) * blockBytes, older);
        Format::store(dst + (blocks - 1) * blockBytes, Format::divide(newer, shift));
    } else if (blocks == 1) {
        Format::store(dst, Format::divide(Format::load(src), shift));
    }
    const int32_t done = blocks * blockPixels;
    if (done < width) {
        const intptr_t at = static_cast<intptr_t>(done) * PixelBytes;
        const size_t tailBytes = static_cast<size_t>(width - done) * PixelBytes;
        uint8_t block[blockBytes] = {};
        memcpy(block, src + at, tailBytes);
        Format::store(block, Format::divide(Format::load(block), shift));
        memcpy(dst + at, block, tailBytes);
    }
}

template <class V>
void filterRowKernel(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                     ChannelOrder order) {
    // The quotients' exactness needs round to nearest, and a host's own
    // settings must not make the kernel trap or flush.
    const DefaultRounding rounding;
    const KernelShift<V> vectorShift = kernelShift<V>(shift);
    const bool redFirst = order == ChannelOrder::Rgb;
    if (bytesPerPixel == 4 && redFirst)
        filterRowBlocks<V, 4, ChannelOrder::Rgb>(src, dst, width, vectorShift);
    else if (bytesPerPixel == 4)
        filterRowBlocks<V, 4, ChannelOrder::Bgr>(src, dst, width, vectorShift);
    else if (redFirst)
        filterRowBlocks<V, 3, ChannelOrder::Rgb>(src, dst, width, vectorShift);
    else
        filterRowBlocks<V, 3, ChannelOrder::Bgr>(src, dst, width, vectorShift);
}

} // namespace
