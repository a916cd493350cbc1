// Frames' planes to and from the packed pixels the filter takes (bgr24, or
// bgra with alpha), by zimg: the colour matrix and range the frame is coded
// with, its chroma siting (and field, for a field of an interlaced frame),
// the same chroma filter both ways, in floating point and rounded once.
// Planar formats only: the caller hands other layouts to swscale.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

// How pixels deeper than 8 bits are reduced to the filter's 8.
enum class Dither {
    None,           // rounded to the nearest level
    Ordered,        // a fixed Bayer pattern
    ErrorDiffusion, // Floyd-Steinberg: each pixel's rounding error carried to its neighbours
};

// What a conversion needs to know of a frame's planes.
struct PlaneFormat {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0, height = 0; // of the picture the planes hold (a field: its rows)
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    bool fullRange = false;
    AVChromaLocation siting = AVCHROMA_LOC_LEFT;
    int field = 0; // 0: a whole frame; 1: the top field of one, 2: the bottom field
};

bool operator==(const PlaneFormat& a, const PlaneFormat& b);

// The planes of a frame (or of one field: every other row), as AVFrame holds them.
struct PlaneView {
    uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    ptrdiff_t stride[4] = {0, 0, 0, 0};
};

// Whether frames of `format` are converted here: planar YUV, GBR and grey
// formats of 8 to 16 bits in this machine's byte order, with chroma
// subsampled by up to 4 across and 2 down.
bool zimgTakes(AVPixelFormat format);

class ZimgConverter {
public:
    ZimgConverter();
    ~ZimgConverter();
    ZimgConverter(ZimgConverter&&) noexcept;
    ZimgConverter& operator=(ZimgConverter&&) noexcept;

    // `planes` of `from` into packed `packed` pixels (`out`, rows `outStride`
    // bytes apart). `dither` applies only to planes deeper than 8 bits: 8-bit
    // ones are rounded exactly. Throws std::runtime_error with zimg's reason
    // where it refuses the conversion.
    void toPacked(const PlaneFormat& from, const PlaneView& planes, AVPixelFormat packed, uint8_t* out,
                  ptrdiff_t outStride, Dither dither);
    // Packed pixels of `to`'s size into `planes` of `to`, rounded to the
    // nearest level.
    void fromPacked(const uint8_t* in, ptrdiff_t inStride, AVPixelFormat packed, const PlaneFormat& to,
                    const PlaneView& planes);

    // The conversions made so far (each made once and kept while frames of
    // its kind come, a few kinds at a time).
    size_t graphsMade() const { return graphsMade_; }

    struct Graph;

private:
    Graph& graphFor(const PlaneFormat& frame, AVPixelFormat packed, bool toPacked, Dither dither);
    // Graphs made so far, the last used first: a frame's two fields take two.
    std::vector<std::unique_ptr<Graph>> graphs_;
    size_t graphsMade_ = 0;
};
