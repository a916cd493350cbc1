// The pixel model on 64 pixels at a time, with AVX-512 BW (byte and word
// operations on 512 bits), VL and VBMI (byte permutes across the whole
// vector). Built with those alone, and run only where the processor has them
// and the system saves the 512-bit and mask registers.
//
// A block's byte planes are gathered with two-source byte permutes, two for
// each plane of 24-bit pixels, and scattered back the same way; red-first
// pixels take other index vectors, not other code. Comparisons give mask
// registers, which the blends and masked operations read directly.
#include <immintrin.h>

#include "core/filter/row_filter_kernels.h"
#include "core/filter/vector_pixel_model.h"

namespace {

constexpr int32_t kVectorBytes = 64;

// The permutes' index vectors for one channel order. Byte position c of a
// pixel holds plane c (0 blue, 1 green, 2 red, 3 the fourth byte), or for
// red-first pixels plane 2 - c where c is 0 or 2.
struct PermuteIndices {
    // 64 bgr pixels are 192 bytes, loaded as three vectors. Plane p:
    // permute(permute(bytes 0, [p][0], bytes 64), [p][1], bytes 128).
    uint8_t tripleLoad[3][2][kVectorBytes];
    // Vector j of the 192 bytes: permute(permute(blue, [j][0], green), [j][1], red).
    uint8_t tripleStore[3][2][kVectorBytes];
    // Vectors q0..q3 of 16 pixels of 4 bytes: [0] gathers blue, then green,
    // of 32 pixels from two of them, [1] red, then the fourth bytes.
    uint8_t quadLoad[2][kVectorBytes];
    // Pixels 0..15 and 16..31 of 32 from the halves of blue and green, and of
    // red and the fourth bytes, as quadLoad leaves them.
    uint8_t quadStore[2][kVectorBytes];
};

constexpr int32_t planeAt(int32_t position, bool redFirst) {
    return redFirst && position != 1 && position != 3 ? 2 - position : position;
}

constexpr PermuteIndices permuteIndices(bool redFirst) {
    PermuteIndices x = {};
    for (int32_t p = 0; p < 3; ++p) {
        const int32_t position = planeAt(p, redFirst);
        for (int32_t k = 0; k < kVectorBytes; ++k) {
            const int32_t at = 3 * k + position;
            x.tripleLoad[p][0][k] = static_cast<uint8_t>(at < 128 ? at : 0);
            x.tripleLoad[p][1][k] = static_cast<uint8_t>(at < 128 ? k : 64 + at - 128);
        }
    }
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < kVectorBytes; ++i) {
            const int32_t at = kVectorBytes * j + i, pixel = at / 3, plane = planeAt(at % 3, redFirst);
            x.tripleStore[j][0][i] = static_cast<uint8_t>(plane == 0 ? pixel : plane == 1 ? 64 + pixel : 0);
            x.tripleStore[j][1][i] = static_cast<uint8_t>(plane == 2 ? 64 + pixel : i);
        }
    for (int32_t i = 0; i < kVectorBytes; ++i) {
        const int32_t half = i / 32, pixel = i % 32;
        const int32_t from = kVectorBytes * (pixel / 16) + 4 * (pixel % 16);
        // Where blue and red sit in a pixel (green is byte 1, the fourth byte 3).
        const int32_t blueAt = redFirst ? 2 : 0, redAt = redFirst ? 0 : 2;
        x.quadLoad[0][i] = static_cast<uint8_t>(from + (half == 0 ? blueAt : 1));
        x.quadLoad[1][i] = static_cast<uint8_t>(from + (half == 0 ? redAt : 3));
        for (int32_t s = 0; s < 2; ++s) {
            const int32_t px = 16 * s + i / 4, plane = planeAt(i % 4, redFirst);
            x.quadStore[s][i] = static_cast<uint8_t>(32 * plane + px);
        }
    }
    return x;
}

struct alignas(kVectorBytes) PermuteTable {
    PermuteIndices order[2]; // blue first, red first
};

constexpr PermuteTable kPermutes = {{permuteIndices(false), permuteIndices(true)}};

// V::Planes for the 512-bit kernel.
struct PermutePlanes {
    typedef __m512i T;
    typedef const PermuteIndices* Order;

    static Order order(ChannelOrder o) { return &kPermutes.order[o == ChannelOrder::Rgb ? 1 : 0]; }

    static HUE_KERNEL_INLINE T load(const uint8_t* p) { return _mm512_loadu_si512(p); }
    static HUE_KERNEL_INLINE T permute(T a, const uint8_t* index, T b) {
        return _mm512_permutex2var_epi8(a, _mm512_load_si512(index), b);
    }

    // 128-bit lanes of a and b, as _mm512_shuffle_i64x2 chooses them. (GCC
    // 12's unmasked form reads an uninitialised value, and warns.)
    template <int Lanes>
    static HUE_KERNEL_INLINE T lanes128(T a, T b) {
        return _mm512_maskz_shuffle_i64x2(static_cast<__mmask8>(0xFF), a, b, Lanes);
    }

    static HUE_KERNEL_INLINE void loadTriple(const uint8_t* in, Order order, T& blue, T& green, T& red) {
        const T bytes0 = load(in);
        T* planes[3] = {&blue, &green, &red};
        for (int32_t p = 0; p < 3; ++p)
            *planes[p] = permute(permute(bytes0, order->tripleLoad[p][0], load(in + 64)), order->tripleLoad[p][1],
                                 load(in + 128));
    }

    static HUE_KERNEL_INLINE void storeTriple(uint8_t* out, Order order, T blue, T green, T red) {
        for (int32_t j = 0; j < 3; ++j)
            _mm512_storeu_si512(out + kVectorBytes * j,
                                permute(permute(blue, order->tripleStore[j][0], green), order->tripleStore[j][1], red));
    }

    static HUE_KERNEL_INLINE void loadQuad(const uint8_t* in, Order order, T& blue, T& green, T& red, T& fourth) {
        const T q0 = load(in), q1 = load(in + 64), q2 = load(in + 128), q3 = load(in + 192);
        // Each gathers two planes of 32 pixels; 128-bit lane shuffles put
        // the halves of each plane together.
        const T blueGreen01 = permute(q0, order->quadLoad[0], q1), redFourth01 = permute(q0, order->quadLoad[1], q1);
        const T blueGreen23 = permute(q2, order->quadLoad[0], q3), redFourth23 = permute(q2, order->quadLoad[1], q3);
        blue = lanes128<0x44>(blueGreen01, blueGreen23);
        green = lanes128<0xEE>(blueGreen01, blueGreen23);
        red = lanes128<0x44>(redFourth01, redFourth23);
        fourth = lanes128<0xEE>(redFourth01, redFourth23);
    }

    static HUE_KERNEL_INLINE void storeQuad(uint8_t* out, Order order, T blue, T green, T red, T fourth) {
        const T blueGreen01 = lanes128<0x44>(blue, green);
        const T blueGreen23 = lanes128<0xEE>(blue, green);
        const T redFourth01 = lanes128<0x44>(red, fourth);
        const T redFourth23 = lanes128<0xEE>(red, fourth);
        _mm512_storeu_si512(out, permute(blueGreen01, order->quadStore[0], redFourth01));
        _mm512_storeu_si512(out + 64, permute(blueGreen01, order->quadStore[1], redFourth01));
        _mm512_storeu_si512(out + 128, permute(blueGreen23, order->quadStore[0], redFourth23));
        _mm512_storeu_si512(out + 192, permute(blueGreen23, order->quadStore[1], redFourth23));
    }
};

struct Avx512 {
    typedef __m512i T;
    typedef __mmask64 M;
    typedef PermutePlanes Planes;
    static constexpr bool pairedBlocks = true;

    static T loadAligned(const uint8_t* p) { return _mm512_load_si512(p); }

    static T zero() { return _mm512_setzero_si512(); }
    static T set8(int32_t x) { return _mm512_set1_epi8(static_cast<char>(x)); }
    static T set16(int32_t x) { return _mm512_set1_epi16(static_cast<short>(x)); }
    static T bitAnd(T a, T b) { return _mm512_and_si512(a, b); }
    static T bitOr(T a, T b) { return _mm512_or_si512(a, b); }

    static T max8(T a, T b) { return _mm512_max_epu8(a, b); }
    static T min8(T a, T b) { return _mm512_min_epu8(a, b); }
    static T add8(T a, T b) { return _mm512_add_epi8(a, b); }
    static T sub8(T a, T b) { return _mm512_sub_epi8(a, b); }
    static T addSaturated8(T a, T b) { return _mm512_adds_epu8(a, b); }
    static T subSaturated8(T a, T b) { return _mm512_subs_epu8(a, b); }

    static T add16(T a, T b) { return _mm512_add_epi16(a, b); }
    static T sub16(T a, T b) { return _mm512_sub_epi16(a, b); }
    static T minUnsigned16(T a, T b) { return _mm512_min_epu16(a, b); }
    static T mulLow16(T a, T b) { return _mm512_mullo_epi16(a, b); }
    static T mulHighUnsigned16(T a, T b) { return _mm512_mulhi_epu16(a, b); }
    static T shiftLeft16(T a, int n) { return _mm512_slli_epi16(a, n); }
    static T shiftRight16(T a, int n) { return _mm512_srli_epi16(a, n); }

    // Comparisons as mask registers.
    static M atLeast8(T a, T b) { return _mm512_cmpge_epu8_mask(a, b); }
    static M greaterSigned8(T a, T b) { return _mm512_cmpgt_epi8_mask(a, b); }
    static M maskXor(M a, M b) { return _kxor_mask64(a, b); }
    static T vectorOf(M m) { return _mm512_movm_epi8(m); }
    static M lowBitSet8(T a) { return _mm512_test_epi8_mask(a, splat<Avx512, 8, 1>()); }
    static T blend(T a, T b, M takeB) { return _mm512_mask_blend_epi8(takeB, a, b); }
    static T keepWhereNonZero(T test, T a) { return _mm512_maskz_mov_epi8(_mm512_test_epi8_mask(test, test), a); }
    static T subtractWhere(M m, T a, T b) { return _mm512_mask_sub_epi8(a, m, a, b); }
    static T incrementWhere(M m, T a) { return _mm512_mask_add_epi8(a, m, a, splat<Avx512, 8, 1>()); }
};

} // namespace

void filterRowAvx512(const uint8_t* src, uint8_t* dst, int32_t width, int32_t bytesPerPixel, PixelShift shift,
                     ChannelOrder order) {
    filterRowKernel<Avx512>(src, dst, width, bytesPerPixel, shift, order);
}
