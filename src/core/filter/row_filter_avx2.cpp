// The pixel model on 32 pixels at a time, with AVX2: two 128-bit lanes of 16
// pixels each, which the byte shuffles keep apart. Built with AVX2 alone, and
// run only where the processor and the system have it.
#include <immintrin.h>

#include "core/filter/lane_planes.h"
#include "core/filter/row_filter_kernels.h"
#include "core/filter/vector_pixel_model.h"

namespace {

struct Avx2 {
    typedef __m256i T;
    typedef LanePlanes<Avx2> Planes;
    static constexpr bool pairedBlocks = false;

    static T load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
    // 32-byte aligned bytes: an operand straight from memory.
    static T loadAligned(const uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const T*>(p)); }
    static void store(uint8_t* p, T x) { _mm256_storeu_si256(reinterpret_cast<T*>(p), x); }
    // 32 bgr pixels: pieces of bytes 0, 16 and 32 in lane 0 and of bytes 48,
    // 64 and 80 in lane 1, so that each lane holds 16 whole pixels.
    static void loadPieces(const uint8_t* p, T piece[3]) {
        const T bytes0 = load(p), bytes32 = load(p + 32), bytes64 = load(p + 64);
        piece[0] = _mm256_blend_epi32(bytes0, bytes32, 0xF0);
        piece[1] = _mm256_permute2x128_si256(bytes0, bytes64, 0x21);
        piece[2] = _mm256_blend_epi32(bytes32, bytes64, 0xF0);
    }
    static void storePieces(uint8_t* p, const T piece[3]) {
        store(p, _mm256_permute2x128_si256(piece[0], piece[1], 0x20));
        store(p + 32, _mm256_blend_epi32(piece[2], piece[0], 0xF0));
        store(p + 64, _mm256_permute2x128_si256(piece[1], piece[2], 0x31));
    }
    static T broadcastLane(const int8_t* bytes) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    }

    static T zero() { return _mm256_setzero_si256(); }
    static T set8(int32_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
    static T set16(int32_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    static T bitAnd(T a, T b) { return _mm256_and_si256(a, b); }
    static T bitOr(T a, T b) { return _mm256_or_si256(a, b); }
    static T andNot(T mask, T b) { return _mm256_andnot_si256(mask, b); }
    static T shuffle8(T x, T control) { return _mm256_shuffle_epi8(x, control); }

    static T max8(T a, T b) { return _mm256_max_epu8(a, b); }
    static T min8(T a, T b) { return _mm256_min_epu8(a, b); }
    static T add8(T a, T b) { return _mm256_add_epi8(a, b); }
    static T sub8(T a, T b) { return _mm256_sub_epi8(a, b); }
    static T addSaturated8(T a, T b) { return _mm256_adds_epu8(a, b); }
    static T subSaturated8(T a, T b) { return _mm256_subs_epu8(a, b); }
    static T equal8(T a, T b) { return _mm256_cmpeq_epi8(a, b); }

    static T add16(T a, T b) { return _mm256_add_epi16(a, b); }
    static T sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T minUnsigned16(T a, T b) { return _mm256_min_epu16(a, b); }
    static T mulLow16(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T mulHighUnsigned16(T a, T b) { return _mm256_mulhi_epu16(a, b); }
    static T shiftLeft16(T a, int n) { return _mm256_slli_epi16(a, n); }
    static T shiftRight16(T a, int n) { return _mm256_srli_epi16(a, n); }

    // Comparisons as all-ones bytes; a blend looks at each byte's top bit.
    typedef T M;
    static M atLeast8(T a, T b) { return equal8(max8(a, b), a); }
    static M greaterSigned8(T a, T b) { return _mm256_cmpgt_epi8(a, b); }
    static M maskXor(M a, M b) { return _mm256_xor_si256(a, b); }
    static T vectorOf(M m) { return m; }
    // Only for a blend, which reads the top bit alone.
    static M lowBitSet8(T a) { return shiftLeft16(a, 7); }
    static T blend(T a, T b, M takeB) { return _mm256_blendv_epi8(a, b, takeB); }
    static T keepWhereNonZero(T test, T a) { return andNot(equal8(test, zero()), a); }
    static T subtractWhere(M m, T a, T b) { return sub8(a, bitAnd(m, b)); }
    static T incrementWhere(M m, T a) { return sub8(a, m); }

    static T unpackLow8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
    static T unpackHigh8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
    static T unpackLow16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
    static T unpackHigh16(T a, T b) { return _mm256_unpackhi_epi16(a, b); }
    static T unpackLow32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
    static T unpackHigh32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
    static T unpackLow64(T a, T b) { return _mm256_unpacklo_epi64(a, b); }
    static T unpackHigh64(T a, T b) { return _mm256_unpackhi_epi64(a, b); }
};

} // namespace

void filterRowAvx2(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                   ChannelOrder order) {
    filterRowKernel<Avx2>(src, dst, width, bytesPerPixel, shift, order);
}
