// Byte planes from and to pixels within 128-bit lanes, for the kernels whose
// byte shuffles stay within a lane (SSE4.1, AVX2): each lane holds 16 whole
// pixels. Included by those kernel files only, after vector_pixel_model.h's
// conventions: V supplies the lane operations, everything has internal
// linkage.
#pragma once
#include <cstdint>

#include "core/filter/row_filter.h"
#include "core/filter/vector_pixel_model.h"

namespace {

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

// V::Planes for the lane kernels.
template <class V>
struct LanePlanes {
    typedef typename V::T T;
    // All ones for red-first pixels, else 0: the planes of bytes 0 and 2 are
    // exchanged with two blends as a block is loaded and stored, where a loop
    // compiled for each order would double the kernels' code.
    typedef T Order;

    static Order order(ChannelOrder o) { return V::set8(o == ChannelOrder::Rgb ? -1 : 0); }

    static HUE_KERNEL_INLINE void swapForOrder(T& byte0, T& byte2, const Order& redFirst) {
        const T first = V::blend(byte0, byte2, redFirst);
        byte2 = V::blend(byte2, byte0, redFirst);
        byte0 = first;
    }

    static HUE_KERNEL_INLINE void loadTriple(const uint8_t* in, const Order& order, T& blue, T& green, T& red) {
        T piece[3];
        V::loadPieces(in, piece);
        const T residue1 = laneConstant<V>(kResidue1), residue2 = laneConstant<V>(kResidue2);
        // Position l of plane c comes from piece c - l, modulo 3.
        // (The orders are named after the planes of a blue-first pixel.)
        blue = V::blend(V::blend(piece[0], piece[1], residue2), piece[2], residue1);
        const T byte1 = V::blend(V::blend(piece[1], piece[0], residue1), piece[2], residue2);
        red = V::blend(V::blend(piece[2], piece[1], residue1), piece[0], residue2);
        red = V::shuffle8(red, laneConstant<V>(kRedToBlueOrder));
        swapForOrder(blue, red, order);
        green = V::shuffle8(byte1, laneConstant<V>(kGreenToBlueOrder));
    }

    static HUE_KERNEL_INLINE void storeTriple(uint8_t* out, const Order& order, T byte0, T byte1, T byte2) {
        swapForOrder(byte0, byte2, order);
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

    static HUE_KERNEL_INLINE void loadQuad(const uint8_t* in, const Order& order, T& blue, T& green, T& red,
                                           T& fourth) {
        T quad[4];
        for (int q = 0; q < 4; ++q)
            quad[q] = V::shuffle8(V::load(in + q * sizeof(T)), laneConstant<V>(kGroupQuad));
        // Transpose the 4 x 4 words of each lane: planes of blue, green, red
        // and fourth bytes.
        const T blueGreen01 = V::unpackLow32(quad[0], quad[1]), redFourth01 = V::unpackHigh32(quad[0], quad[1]);
        const T blueGreen23 = V::unpackLow32(quad[2], quad[3]), redFourth23 = V::unpackHigh32(quad[2], quad[3]);
        blue = V::unpackLow64(blueGreen01, blueGreen23);
        red = V::unpackLow64(redFourth01, redFourth23);
        swapForOrder(blue, red, order);
        green = V::unpackHigh64(blueGreen01, blueGreen23);
        fourth = V::unpackHigh64(redFourth01, redFourth23);
    }

    static HUE_KERNEL_INLINE void storeQuad(uint8_t* out, const Order& order, T byte0, T byte1, T byte2, T fourth) {
        swapForOrder(byte0, byte2, order);
        const T blueGreenLow = V::unpackLow8(byte0, byte1), blueGreenHigh = V::unpackHigh8(byte0, byte1);
        const T redFourthLow = V::unpackLow8(byte2, fourth), redFourthHigh = V::unpackHigh8(byte2, fourth);
        V::store(out, V::unpackLow16(blueGreenLow, redFourthLow));
        V::store(out + sizeof(T), V::unpackHigh16(blueGreenLow, redFourthLow));
        V::store(out + 2 * sizeof(T), V::unpackLow16(blueGreenHigh, redFourthHigh));
        V::store(out + 3 * sizeof(T), V::unpackHigh16(blueGreenHigh, redFourthHigh));
    }
};

} // namespace
