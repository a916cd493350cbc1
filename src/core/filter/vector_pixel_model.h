// The pixel model of filterRowScalar, vectorised: written once over a vector
// type V. Included only by the kernel files, each of which is built with its
// own instruction set and supplies V; everything here has internal linkage,
// so that no function compiled for one instruction set is shared with
// another file (the linker would keep either copy).
//
// Pixels travel as three byte planes, blue, green and red, each byte of a
// plane one pixel. The order of the pixels within the planes is whatever is
// cheapest to load and store, the same in all three planes; V::Planes
// gathers and scatters them, red-first pixels included.
//
// Comparisons give a V::M: a vector of all-ones bytes for the 128- and
// 256-bit kernels, a mask register for the 512-bit one. V's operations on
// them say what they mean (keep, subtract where, ...), so that each vector
// type does it its own way.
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
//   360 as 0, for every hue and every shift in -180..180. A hue on the edge
//   of two sextants may be taken as the end of the one or the start of the
//   other: both give the same colour.
// - A gray pixel gets saturation 0 and so a chroma of 0, which writes v to
//   all three bytes as the scalar model does; so does a saturation that the
//   step brings to 0.
// - No table is looked up by a pixel's value: every choice between bytes is
//   made by comparisons.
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
    {8, 1},   {8, 2},   {8, 3},    {8, 6},    {8, 59},      {8, 60},      {16, 1},     {16, 30},
    {16, 60}, {16, 63}, {16, 127}, {16, 128}, {16, 0x00FF}, {16, 0xFF00}, {16, 34953}, {16, 0x8081},
};
constexpr int32_t kSplatCount = sizeof(kSplatValues) / sizeof(kSplatValues[0]);

constexpr int32_t splatRow(int32_t bits, int32_t value) {
    for (int32_t i = 0; i < kSplatCount; ++i)
        if (kSplatValues[i].bits == bits && kSplatValues[i].value == value)
            return i;
    return -1;
}

// One row a vector wide.
template <int32_t RowBytes>
struct SplatTable {
    alignas(RowBytes) uint8_t rows[kSplatCount][RowBytes];
};

template <int32_t RowBytes>
constexpr SplatTable<RowBytes> splatTable() {
    SplatTable<RowBytes> table = {};
    for (int32_t i = 0; i < kSplatCount; ++i)
        for (int32_t b = 0; b < RowBytes; ++b) {
            const int32_t shift = 8 * (b % (kSplatValues[i].bits / 8));
            table.rows[i][b] = static_cast<uint8_t>(static_cast<uint32_t>(kSplatValues[i].value) >> shift);
        }
    return table;
}

template <int32_t RowBytes>
constexpr SplatTable<RowBytes> kSplats = splatTable<RowBytes>();

template <class V, int32_t Bits, int32_t X>
HUE_KERNEL_INLINE typename V::T splat() {
#if defined(__i386__)
    constexpr int32_t row = splatRow(Bits, X);
    static_assert(row >= 0, "a constant missing from kSplatValues");
    const SplatTable<sizeof(typename V::T)>* table = &kSplats<sizeof(typename V::T)>;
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
    typename V::Planes::Order order;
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
            V::Planes::order(order)};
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
// the saturation (v / 2 + 255 d) / v, below 256 v. A zero divisor gives
// garbage, not a trap.
template <class V>
HUE_KERNEL_INLINE void hsvQuotients16(typename V::T value, typename V::T delta, typename V::T n, typename V::T& sixth,
                                      typename V::T& saturation) {
    typedef typename V::T T;
    const T sixthNumerator = V::add16(V::mulLow16(n, splat<V, 16, 60>()), V::shiftRight16(delta, 1));
    sixth = V::bitAnd(longDivide16<V, 6>(sixthNumerator, V::shiftLeft16(delta, 6)), splat<V, 16, 63>());
    // The saturation's eight bits: the top one apart, by the same smaller-of
    // rule (v 2^7 is below 2^15, so the difference wraps past the numerator),
    // then seven steps, where 2 v 2^7 - 2 fits. What the first step took
    // away is 0 or v 2^7, at least 128 where v is at least 1.
    const T numerator = V::add16(V::sub16(V::shiftLeft16(delta, 8), delta), V::shiftRight16(value, 1));
    const T half = V::shiftLeft16(value, 7);
    const T rest = V::minUnsigned16(numerator, V::sub16(numerator, half));
    const T topBit = V::minUnsigned16(V::sub16(numerator, rest), splat<V, 16, 128>());
    saturation = V::bitOr(V::bitAnd(longDivide16<V, 7>(rest, half), splat<V, 16, 127>()), topBit);
}

// hsvFromBgr's quotients for all pixels of the planes: the rounded sixth
// r(n) (0..60) and the saturation (0..255), both garbage for gray pixels,
// whose divisor d is 0 (and v too, for black). The even bytes of each 16-bit
// word, then the odd ones.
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

// What the forward conversion leaves for the shifts and the backward one.
template <class V>
struct HsvPlanes {
    typename V::T value, delta;
    typename V::T sextant; // 0..5: the hue's sextant
    typename V::T n;       // the byte difference the hue's offset comes from
};

template <class V>
HUE_KERNEL_INLINE HsvPlanes<V> hsvFromPlanes(typename V::T blue, typename V::T green, typename V::T red) {
    typedef typename V::T T;
    typedef typename V::M M;
    HsvPlanes<V> hsv;
    // Value, d, and the middle byte. (The maxima in the order the
    // comparisons below take them, so that the 128- and 256-bit kernels share
    // them.)
    const T greenBlueMax = V::max8(green, blue), greenBlueMin = V::min8(green, blue);
    hsv.value = V::max8(red, greenBlueMax);
    const T least = V::min8(red, greenBlueMin);
    const T middle = V::max8(greenBlueMin, V::min8(greenBlueMax, red));
    hsv.delta = V::sub8(hsv.value, least);
    // The sextant from three comparisons, g >= b, r >= g and r >= b:
    //   1 1 1: 0 (r >= g >= b)   1 0 1: 1 (g > r >= b)   1 0 0: 2 (g >= b > r)
    //   0 0 0: 3 (b > g > r)     0 1 0: 4 (b > r >= g)   0 1 1: 5 (r >= b > g)
    // that is 2 - y - z where g >= b, else 3 + y + z, the count of y and z
    // being minus their sum as all-ones bytes. The sextant is even where an
    // odd number of the three hold. (Where bytes are equal the hue lies on
    // the edge of the sextant chosen, so either side is right.)
    const M greenAtLeastBlue = V::atLeast8(green, blue);
    const M redAtLeastGreen = V::atLeast8(red, green);
    const M redAtLeastBlue = V::atLeast8(red, blue);
    const T minusCount = V::add8(V::vectorOf(redAtLeastGreen), V::vectorOf(redAtLeastBlue));
    hsv.sextant =
        V::blend(V::sub8(splat<V, 8, 3>(), minusCount), V::add8(splat<V, 8, 2>(), minusCount), greenAtLeastBlue);
    const M evenSextant = V::maskXor(V::maskXor(greenAtLeastBlue, redAtLeastGreen), redAtLeastBlue);
    // Odd sextants take the largest byte minus the middle one, even ones the
    // middle byte minus the smallest.
    hsv.n = V::blend(V::sub8(hsv.value, middle), V::sub8(middle, least), evenSextant);
    return hsv;
}

// What the shifts leave for the backward conversion: four planes, fewer than
// the forward conversion's, since they wait in registers for a block's turn.
template <class V>
struct ShiftedPlanes {
    typename V::T value;
    typename V::T saturation; // 0..255, shifted, 0 for gray pixels
    typename V::T offset;     // 0..59: the shifted hue's offset within its sextant
    typename V::T sextant;    // 0..5: the shifted hue's sextant
};

// The divisions and the shifts, apart from the rest: their long chain of
// dependent steps is best hidden behind other blocks' work.
template <class V>
HUE_KERNEL_INLINE ShiftedPlanes<V> divideAndShift(const HsvPlanes<V>& hsv, const KernelShift<V>& shift) {
    typedef typename V::T T;
    T sixth, saturation;
    hsvQuotients<V>(hsv.value, hsv.delta, hsv.n, sixth, saturation);
    ShiftedPlanes<V> shifted;
    shifted.value = hsv.value;
    // Saturating byte arithmetic is the clamp to 0..255.
    saturation = V::subSaturated8(V::addSaturated8(saturation, shift.saturationUp), shift.saturationDown);
    shifted.saturation = V::keepWhereNonZero(hsv.delta, saturation);
    const T offset = V::add8(sixth, shift.hueOffset); // 0..119
    const typename V::M carry = V::greaterSigned8(offset, splat<V, 8, 59>());
    shifted.offset = V::subtractWhere(carry, offset, splat<V, 8, 60>());
    // 0..11, and then modulo 6: below 6 the difference wraps past it.
    const T turned = V::incrementWhere(carry, V::add8(hsv.sextant, shift.hueSextant));
    shifted.sextant = V::min8(turned, V::sub8(turned, splat<V, 8, 6>()));
    return shifted;
}

// Converts shifted planes back into three byte planes. In every sextant one
// byte is lo and the other two are, for blue, green and red in turn,
// lo + x and v in the even sextants and v and v - x in the odd ones; that
// triple turns by one place every two sextants:
//   sextants 0, 1: blue lo, green middle, red top
//   sextants 2, 3: blue middle, green top, red lo
//   sextants 4, 5: blue top, green lo, red middle
template <class V>
HUE_KERNEL_INLINE void planesFromHsv(const ShiftedPlanes<V>& hsv, typename V::T& blue, typename V::T& green,
                                     typename V::T& red) {
    typedef typename V::T T;
    typedef typename V::M M;
    T chroma, rise;
    chromaAndRise<V>(hsv.value, hsv.saturation, hsv.offset, chroma, rise);
    const T lo = V::sub8(hsv.value, chroma);
    const M odd = V::lowBitSet8(hsv.sextant);
    const T middle = V::blend(V::add8(lo, rise), hsv.value, odd);
    const T top = V::blend(hsv.value, V::sub8(hsv.value, rise), odd);
    const M pastFirstTurn = V::greaterSigned8(hsv.sextant, splat<V, 8, 1>());
    const M pastSecondTurn = V::greaterSigned8(hsv.sextant, splat<V, 8, 3>());
    blue = V::blend(V::blend(lo, middle, pastFirstTurn), top, pastSecondTurn);
    green = V::blend(V::blend(middle, top, pastFirstTurn), lo, pastSecondTurn);
    red = V::blend(V::blend(top, lo, pastFirstTurn), middle, pastSecondTurn);
}

// A block is as many pixels as the vectors' bytes. Loading one gives its
// planes converted forward; storing one converts planes back and writes them.
template <class V>
HUE_KERNEL_INLINE HsvPlanes<V> loadBlockTriple(const uint8_t* in, const KernelShift<V>& shift) {
    typename V::T blue, green, red;
    V::Planes::loadTriple(in, shift.order, blue, green, red);
    return hsvFromPlanes<V>(blue, green, red);
}

template <class V>
HUE_KERNEL_INLINE void storeBlockTriple(uint8_t* out, const ShiftedPlanes<V>& hsv, const KernelShift<V>& shift) {
    typename V::T blue, green, red;
    planesFromHsv<V>(hsv, blue, green, red);
    V::Planes::storeTriple(out, shift.order, blue, green, red);
}

// 4-byte pixels: the fourth bytes travel beside the planes.
template <class V, class Planes>
struct QuadBlock {
    Planes hsv;
    typename V::T fourth;
};

template <class V>
HUE_KERNEL_INLINE QuadBlock<V, HsvPlanes<V>> loadBlockQuad(const uint8_t* in, const KernelShift<V>& shift) {
    typename V::T blue, green, red;
    QuadBlock<V, HsvPlanes<V>> block;
    V::Planes::loadQuad(in, shift.order, blue, green, red, block.fourth);
    block.hsv = hsvFromPlanes<V>(blue, green, red);
    return block;
}

template <class V>
HUE_KERNEL_INLINE void storeBlockQuad(uint8_t* out, const QuadBlock<V, ShiftedPlanes<V>>& block,
                                      const KernelShift<V>& shift) {
    typename V::T blue, green, red;
    planesFromHsv<V>(block.hsv, blue, green, red);
    V::Planes::storeQuad(out, shift.order, blue, green, red, block.fourth);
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
    static HUE_KERNEL_INLINE Loaded load(const uint8_t* in, const KernelShift<V>& s) { return loadBlockQuad<V>(in, s); }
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
__attribute__((noinline)) void filterBlocksPipelined(const uint8_t* src, uint8_t* dst, int32_t blocks,
                                                     const KernelShift<V>& shift) {
    typedef BlockFormat<V, PixelBytes> Format;
    constexpr intptr_t blockBytes = sizeof(typename V::T) * PixelBytes;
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

// Whole blocks, two independent ones a turn, each loaded, divided and stored
// within it: nothing but the row's pointers passes from one turn to the
// next, which suits a register file too small to carry blocks across. An
// odd last block is filtered twice in one turn; both loads come before
// either store, so that is right in place too.
template <class V, int32_t PixelBytes>
__attribute__((noinline)) void filterBlockPairs(const uint8_t* src, uint8_t* dst, int32_t blocks,
                                                const KernelShift<V>& shift) {
    typedef BlockFormat<V, PixelBytes> Format;
    constexpr intptr_t blockBytes = sizeof(typename V::T) * PixelBytes;
    for (int32_t i = 0; i < blocks; i += 2) {
        const intptr_t first = i * blockBytes, second = (i + 1 < blocks ? i + 1 : i) * blockBytes;
        const typename Format::Loaded a = Format::load(src + first, shift);
        const typename Format::Loaded b = Format::load(src + second, shift);
        const typename Format::Divided dividedA = Format::divide(a, shift);
        const typename Format::Divided dividedB = Format::divide(b, shift);
        Format::store(dst + first, dividedA, shift);
        Format::store(dst + second, dividedB, shift);
    }
}

template <class V, int32_t PixelBytes>
HUE_KERNEL_INLINE void filterBlocks(const uint8_t* src, uint8_t* dst, int32_t blocks, const KernelShift<V>& shift) {
    if constexpr (V::pairedBlocks)
        filterBlockPairs<V, PixelBytes>(src, dst, blocks, shift);
    else
        filterBlocksPipelined<V, PixelBytes>(src, dst, blocks, shift);
}

// A row: whole blocks straight from and to the row, the last few pixels
// through a block on the stack, so that nothing past the row is touched. The
// block on the stack goes through the same code (compiled once: the module's
// size).
template <class V, int32_t PixelBytes>
HUE_KERNEL_INLINE void filterRowBlocks(const uint8_t* src, uint8_t* dst, int32_t width, const KernelShift<V>& shift) {
    constexpr int32_t blockPixels = sizeof(typename V::T);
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
