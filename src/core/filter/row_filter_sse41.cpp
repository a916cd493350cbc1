// The pixel model on 16 pixels at a time, with SSSE3 (byte shuffles) and
// SSE4.1 (byte blends). Built with those instruction sets, and run only where
// the processor has them.
#include <smmintrin.h>
#include <tmmintrin.h>

#include "core/filter/lane_planes.h"
#include "core/filter/row_filter_kernels.h"
#include "core/filter/vector_pixel_model.h"

namespace {

// One 128-bit lane.
struct Sse41 {
    typedef __m128i T;
    typedef LanePlanes<Sse41> Planes;
    // Makes filterBlocks() take the pipelined loop, which keeps three blocks in flight, instead of
    // the one that filters two blocks a turn.
    static constexpr bool pairedBlocks = false;

    // Unaligned, because neither a row's blocks nor the tail's buffer on the stack is declared
    // with 16-byte alignment.
    static T load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
    // 16-byte aligned bytes: an operand straight from memory.
    static T loadAligned(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const T*>(p)); }
    static void store(uint8_t* p, T x) { _mm_storeu_si128(reinterpret_cast<T*>(p), x); }
    // 16 bgr pixels.
    static void loadPieces(const uint8_t* p, T piece[3]) {
        for (int j = 0; j < 3; ++j)
            piece[j] = load(p + 16 * j);
    }
    static void storePieces(uint8_t* p, const T piece[3]) {
        for (int j = 0; j < 3; ++j)
            store(p + 16 * j, piece[j]);
    }
    // The vector is a single lane, so repeating 16 bytes in every lane comes down to a plain load.
    static T broadcastLane(const int8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const T*>(bytes)); }

    static T zero() { return _mm_setzero_si128(); }
    static T set8(int32_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
    // The cast keeps the low 16 bits: 0x8081 turns negative as a short, but mulHighUnsigned16()
    // reads it as 32897 again.
    static T set16(int32_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
    static T bitAnd(T a, T b) { return _mm_and_si128(a, b); }
    static T bitOr(T a, T b) { return _mm_or_si128(a, b); }
    static T andNot(T mask, T b) { return _mm_andnot_si128(mask, b); }
    static T shuffle8(T x, T control) { return _mm_shuffle_epi8(x, control); }

    static T max8(T a, T b) { return _mm_max_epu8(a, b); }
    static T min8(T a, T b) { return _mm_min_epu8(a, b); }
    static T add8(T a, T b) { return _mm_add_epi8(a, b); }
    static T sub8(T a, T b) { return _mm_sub_epi8(a, b); }
    static T addSaturated8(T a, T b) { return _mm_adds_epu8(a, b); }
    static T subSaturated8(T a, T b) { return _mm_subs_epu8(a, b); }
    static T equal8(T a, T b) { return _mm_cmpeq_epi8(a, b); }

    static T add16(T a, T b) { return _mm_add_epi16(a, b); }
    static T sub16(T a, T b) { return _mm_sub_epi16(a, b); }
    // longDivide16() needs the unsigned order: with D = 320, a doubled lane of 200 minus 319 wraps
    // to 65417, so 200 is kept; 400 gives 81, the remainder 80 plus the new quotient bit.
    static T minUnsigned16(T a, T b) { return _mm_min_epu16(a, b); }
    static T mulLow16(T a, T b) { return _mm_mullo_epi16(a, b); }
    static T mulHighUnsigned16(T a, T b) { return _mm_mulhi_epu16(a, b); }
    static T shiftLeft16(T a, int n) { return _mm_slli_epi16(a, n); }
    static T shiftRight16(T a, int n) { return _mm_srli_epi16(a, n); }

    // Comparisons as all-ones bytes; a blend looks at each byte's top bit.
    typedef T M;
    // SSE compares bytes for order only as signed, where 200 would rank below 100. The unsigned
    // maximum equals a exactly where a >= b, ties included.
    static M atLeast8(T a, T b) { return equal8(max8(a, b), a); }
    // Signed, so both operands must stay below 128; the offsets (at most 119) and the sextants (at
    // most 5) do.
    static M greaterSigned8(T a, T b) { return _mm_cmpgt_epi8(a, b); }
    static M maskXor(M a, M b) { return _mm_xor_si128(a, b); }
    static T vectorOf(M m) { return m; }
    // Only for a blend, which reads the top bit alone.
    static M lowBitSet8(T a) { return shiftLeft16(a, 7); }
    static T blend(T a, T b, M takeB) { return _mm_blendv_epi8(a, b, takeB); }
    // The comparison marks the zero bytes of test, and andNot() clears those in a: a gray pixel's
    // delta of 0 drops its garbage saturation.
    static T keepWhereNonZero(T test, T a) { return andNot(equal8(test, zero()), a); }
    static T subtractWhere(M m, T a, T b) { return sub8(a, bitAnd(m, b)); }
    // A set mask byte is 0xFF, or -1, so subtracting it adds 1. This needs whole-byte masks; one
    // from lowBitSet8() would not do.
    static T incrementWhere(M m, T a) { return sub8(a, m); }

    static T unpackLow8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
    static T unpackHigh8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
    static T unpackLow16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
    static T unpackHigh16(T a, T b) { return _mm_unpackhi_epi16(a, b); }
    static T unpackLow32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
    static T unpackHigh32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
    static T unpackLow64(T a, T b) { return _mm_unpacklo_epi64(a, b); }
    static T unpackHigh64(T a, T b) { return _mm_unpackhi_epi64(a, b); }
};

} // namespace

// Any bytesPerPixel but 4 is handled as 3. A width of 35 runs as two blocks of 16 and a tail of 3
// pixels; a width of 0 writes nothing.
void filterRowSse41(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                    ChannelOrder order) {
    filterRowKernel<Sse41>(src, dst, width, bytesPerPixel, shift, order);
}
