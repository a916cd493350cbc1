#include "linux/huevideo/frames/zimg_convert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include <zimg.h>

#include "linux/huevideo/frames/streamed_copy.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// The chroma filter, the same on the way to the filter's pixels and back:
// Lanczos of 3 lobes at the frame's siting. Measured against bilinear,
// bicubic (b=0, c=0.5 and 0.6) and spline36 on testsrc2 and mandelbrot at
// 720p, it brings a left-sited 4:2:0 frame made from an RGB picture back
// closest to that picture (0.4-0.8 dB above bilinear) and loses the least
// on a round trip of 4:2:0 through RGB (1-4 dB above bilinear, above
// swscale's accurate bicubic pair too): bilinear blurs each way, and the
// two blurs add up.
constexpr zimg_resample_filter_e kChromaFilter = ZIMG_RESIZE_LANCZOS;
constexpr double kChromaLobes = 3;

// Pictures whose packed pixels take at least this many bytes have their
// results streamed out around the cache (see streamed_copy.h). Measured in
// jobs, the conversion threads' own processor time: 5-18 % less at 720p,
// 1080p and 4K; at 480p (1.2 MB, still in the cache when the next stage
// reads it) 10-40 % more, the window's copy costing more than it saves.
constexpr uint64_t kStreamedBytes = uint64_t(2) << 20;

// zimg's buffers start and advance in steps of this (its widest vectors).
constexpr size_t kAlignment = 64;

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using AlignedBytes = std::unique_ptr<uint8_t, AlignedFree>;

AlignedBytes alignedBytes(size_t bytes) {
    const size_t rounded = (std::max<size_t>(bytes, 1) + kAlignment - 1) / kAlignment * kAlignment;
    void* p = std::aligned_alloc(kAlignment, rounded);
    if (p == nullptr)
        throw std::bad_alloc();
    return AlignedBytes(static_cast<uint8_t*>(p));
}

size_t alignedStride(size_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

bool aligned(const void* p, ptrdiff_t stride) {
    return (reinterpret_cast<uintptr_t>(p) % 64) == 0 && stride % 64 == 0;
}

[[noreturn]] void refuse(const char* what) {
    char reason[512] = "";
    zimg_get_last_error(reason, sizeof reason);
    throw std::runtime_error(std::string(what) + (reason[0] != '\0' ? std::string(": ") + reason : std::string()));
}

zimg_matrix_coefficients_e matrixOf(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_RGB:
        return ZIMG_MATRIX_RGB;
    case AVCOL_SPC_BT709:
        return ZIMG_MATRIX_709;
    case AVCOL_SPC_FCC:
        return ZIMG_MATRIX_FCC;
    case AVCOL_SPC_BT470BG:
        return ZIMG_MATRIX_470BG;
    case AVCOL_SPC_SMPTE240M:
        return ZIMG_MATRIX_240M;
    case AVCOL_SPC_YCGCO:
        return ZIMG_MATRIX_YCGCO;
    // The constant-luminance form needs the transfer curve to be undone, for
    // frames of which almost none exist: its coefficients are the
    // non-constant form's, as the players use them.
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return ZIMG_MATRIX_2020_NCL;
    // Untagged frames are BT.601, as the decoders and players take them.
    default:
        return ZIMG_MATRIX_170M;
    }
}

zimg_chroma_location_e sitingOf(AVChromaLocation siting) {
    switch (siting) {
    case AVCHROMA_LOC_CENTER:
        return ZIMG_CHROMA_CENTER;
    case AVCHROMA_LOC_TOPLEFT:
        return ZIMG_CHROMA_TOP_LEFT;
    case AVCHROMA_LOC_TOP:
        return ZIMG_CHROMA_TOP;
    case AVCHROMA_LOC_BOTTOMLEFT:
        return ZIMG_CHROMA_BOTTOM_LEFT;
    case AVCHROMA_LOC_BOTTOM:
        return ZIMG_CHROMA_BOTTOM;
    default:
        return ZIMG_CHROMA_LEFT;
    }
}

zimg_dither_type_e ditherOf(Dither dither) {
    switch (dither) {
    case Dither::Ordered:
        return ZIMG_DITHER_ORDERED;
    case Dither::ErrorDiffusion:
        return ZIMG_DITHER_ERROR_DIFFUSION;
    default:
        return ZIMG_DITHER_NONE;
    }
}

bool hasAlphaComponent(const AVPixFmtDescriptor& d) {
    return (d.flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

// One plane of the frame side as zimg sees it: its frame plane, the bytes
// of a sample, its subsampling.
struct FramePlane {
    int plane = 0;
    int bytes = 1;
    int shiftW = 0, shiftH = 0;
};

struct FrameLayout {
    int count = 0; // zimg's planes: 1 (grey), 3, or 4 with alpha
    FramePlane planes[4];
    bool alpha = false;
};

FrameLayout layoutOf(const AVPixFmtDescriptor& d) {
    FrameLayout layout;
    const bool alpha = hasAlphaComponent(d);
    const int colours = d.nb_components - (alpha ? 1 : 0);
    layout.alpha = alpha;
    layout.count = alpha ? 4 : 3;
    for (int p = 0; p < 4; ++p) {
        // zimg's order is R-G-B-A or Y-U-V-A, FFmpeg's components' too; an
        // alpha plane is zimg's fourth even after grey.
        const int component = p < colours ? p : (p == 3 && alpha ? d.nb_components - 1 : -1);
        if (component < 0)
            continue;
        FramePlane& plane = layout.planes[p];
        plane.plane = d.comp[component].plane;
        plane.bytes = d.comp[component].depth > 8 ? 2 : 1;
        const bool chroma = (d.flags & AV_PIX_FMT_FLAG_RGB) == 0 && (p == 1 || p == 2);
        plane.shiftW = chroma ? d.log2_chroma_w : 0;
        plane.shiftH = chroma ? d.log2_chroma_h : 0;
    }
    if (colours == 1)
        layout.count = alpha ? 4 : 1;
    return layout;
}

int depthOf(const AVPixFmtDescriptor& d) {
    return d.comp[0].depth;
}

} // namespace

bool operator==(const PlaneFormat& a, const PlaneFormat& b) {
    return a.format == b.format && a.width == b.width && a.height == b.height && a.matrix == b.matrix &&
           a.fullRange == b.fullRange && a.siting == b.siting && a.field == b.field;
}

bool zimgTakes(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (d == nullptr || d->nb_components < 1)
        return false;
    const uint64_t refused = AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                             AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER;
    if ((d->flags & refused) != 0)
        return false;
    const bool bigEndian = (d->flags & AV_PIX_FMT_FLAG_BE) != 0;
    if (bigEndian != (AV_HAVE_BIGENDIAN != 0) && d->comp[0].depth > 8)
        return false;
    if (d->log2_chroma_w > 2 || d->log2_chroma_h > 1)
        return false;
    const int colours = d->nb_components - (hasAlphaComponent(*d) ? 1 : 0);
    if (colours != 1 && colours != 3)
        return false;
    // Each component a plane of its own, of whole bytes or 16-bit words
    // holding the value in their low bits; one depth throughout.
    for (int c = 0; c < d->nb_components; ++c) {
        const AVComponentDescriptor& comp = d->comp[c];
        const int bytes = comp.depth > 8 ? 2 : 1;
        if (comp.step != bytes || comp.offset != 0 || comp.shift != 0 || comp.depth != d->comp[0].depth ||
            comp.depth < 8 || comp.depth > 16)
            return false;
        for (int other = 0; other < c; ++other)
            if (d->comp[other].plane == comp.plane)
                return false;
    }
    // Grey is taken as YUV without chroma: zimg makes no RGB of it itself.
    return colours == 3;
}

struct ZimgConverter::Graph {
    PlaneFormat frame;
    AVPixelFormat packed = AV_PIX_FMT_NONE;
    bool toPacked = true;
    Dither dither = Dither::None;

    zimg_filter_graph* graph = nullptr;
    AlignedBytes temporary;
    FrameLayout layout;
    int workWidth = 0, workHeight = 0; // the frame's size in whole chroma samples

    // The packed side, a few rows of each of zimg's planes.
    int packedPlanes = 3;
    // The frame's alpha plane (-1: none) and its depth. zimg converts colour
    // only: with alpha it weighs each colour by its alpha, and a transparent
    // pixel's colour, which a later key may need, would be lost. Deeper alpha
    // comes as its top 8 bits, and goes back with those bits repeated below
    // them, as FFmpeg's codecs widen it: each 8-bit level comes back itself.
    int alphaPlane = -1, alphaDepth = 8;
    AlignedBytes packedRows;
    size_t packedStride = 0;
    unsigned packedMask = 0;
    // Whether the results go out around the cache (see streamed_copy.h):
    // only for pictures too large to be still there when the next stage
    // reads them. A packed row is then made here, in the cache, and
    // streamed out; the frame's planes are written through the window.
    bool streamed = false;
    AlignedBytes packedLine;
    // The frame side, where its planes are not aligned for zimg or not of
    // whole chroma samples, and on the way back to them when streamed: a few
    // rows of each, copied in or out.
    AlignedBytes frameRows;
    size_t frameStride = 0;
    unsigned frameMask = 0;

    ~Graph() { zimg_filter_graph_free(graph); }
};

namespace {

// What the callbacks work on during one conversion.
struct Pass {
    ZimgConverter::Graph* graph;
    const PlaneView* frame;
    uint8_t* packed; // toPacked: written; fromPacked: read
    ptrdiff_t packedStride;
    bool frameDirect;
};

uint8_t* packedRow(const ZimgConverter::Graph& g, int plane, unsigned row) {
    const size_t rows = size_t(g.packedMask) + 1;
    return g.packedRows.get() + (size_t(plane) * rows + (row & g.packedMask)) * g.packedStride;
}

uint8_t* frameWindowRow(const ZimgConverter::Graph& g, int plane, unsigned row) {
    const size_t rows = size_t(g.frameMask) + 1;
    return g.frameRows.get() +
           (size_t(plane) * rows + (row & (g.frameMask >> g.layout.planes[plane].shiftH))) * g.frameStride;
}

// zimg's rows [i, i + chroma rows) of the frame side, columns [left, right)
// of luma, between the frame and the window: `in` copies into the window
// (repeating the last column and row into the samples past the picture),
// else out of it (leaving those out).
void copyFrameRows(const Pass& pass, unsigned i, unsigned left, unsigned right, bool in) {
    const ZimgConverter::Graph& g = *pass.graph;
    for (int p = 0; p < g.layout.count; ++p) {
        const FramePlane& fp = g.layout.planes[p];
        const int planeWidth = (g.frame.width + (1 << fp.shiftW) - 1) >> fp.shiftW;
        const int planeHeight = (g.frame.height + (1 << fp.shiftH) - 1) >> fp.shiftH;
        const unsigned first = i >> fp.shiftH, rows = std::max(1u, (1u << g.layout.planes[1].shiftH) >> fp.shiftH);
        const unsigned from = left >> fp.shiftW, to = (right + (1u << fp.shiftW) - 1) >> fp.shiftW;
        for (unsigned r = first; r < first + rows; ++r) {
            uint8_t* window = frameWindowRow(g, p, r);
            const int source = std::min<int>(int(r), planeHeight - 1);
            if (!in && int(r) >= planeHeight)
                continue;
            uint8_t* frameRow = pass.frame->data[fp.plane] + ptrdiff_t(source) * pass.frame->stride[fp.plane];
            const unsigned inside = std::min<unsigned>(to, unsigned(planeWidth));
            if (inside > from) {
                const size_t offset = size_t(from) * size_t(fp.bytes), bytes = size_t(inside - from) * fp.bytes;
                if (in)
                    std::memcpy(window + offset, frameRow + offset, bytes);
                else if (g.streamed)
                    copyStreamed(frameRow + offset, window + offset, bytes);
                else
                    std::memcpy(frameRow + offset, window + offset, bytes);
            }
            if (in)
                for (unsigned x = std::max(inside, from); x < to; ++x)
                    std::memcpy(window + size_t(x) * fp.bytes, frameRow + size_t(planeWidth - 1) * fp.bytes,
                                size_t(fp.bytes));
        }
    }
}

int copyIntoFrameWindow(void* user, unsigned i, unsigned left, unsigned right) {
    copyFrameRows(*static_cast<Pass*>(user), i, left, right, true);
    return 0;
}

int copyOutOfFrameWindow(void* user, unsigned i, unsigned left, unsigned right) {
    copyFrameRows(*static_cast<Pass*>(user), i, left, right, false);
    return 0;
}

// Three rows into one of bgr24 and back, each loop built for AVX2 too
// (picked where the processor has it): with the compiler's AVX2 shuffles a
// 1080p 4:4:4 frame converts in 1.1 ms each way, with SSE2's in 2.0 and 1.8.
__attribute__((target_clones("avx2", "default"))) void interleave3(const uint8_t* r, const uint8_t* g, const uint8_t* b,
                                                                   uint8_t* out, unsigned n) {
    for (unsigned x = 0; x < n; ++x) {
        out[3 * x] = b[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = r[x];
    }
}

__attribute__((target_clones("avx2", "default"))) void deinterleave3(const uint8_t* in, uint8_t* r, uint8_t* g,
                                                                     uint8_t* b, unsigned n) {
    for (unsigned x = 0; x < n; ++x) {
        b[x] = in[3 * x];
        g[x] = in[3 * x + 1];
        r[x] = in[3 * x + 2];
    }
}

// zimg's R, G, B (and A) rows into a packed row of the picture.
int interleaveRow(void* user, unsigned i, unsigned left, unsigned right) {
    const Pass& pass = *static_cast<Pass*>(user);
    const ZimgConverter::Graph& g = *pass.graph;
    if (int(i) >= g.frame.height)
        return 0;
    right = std::min<unsigned>(right, unsigned(g.frame.width));
    const uint8_t* r = packedRow(g, 0, i);
    const uint8_t* gr = packedRow(g, 1, i);
    const uint8_t* b = packedRow(g, 2, i);
    const size_t bytes = g.packed == AV_PIX_FMT_BGRA ? 4 : 3;
    uint8_t* const row = pass.packed + ptrdiff_t(i) * pass.packedStride;
    uint8_t* const out = g.streamed ? g.packedLine.get() : row;
    if (g.packed == AV_PIX_FMT_BGRA) {
        const uint8_t* a = g.alphaPlane >= 0
                               ? pass.frame->data[g.alphaPlane] + ptrdiff_t(i) * pass.frame->stride[g.alphaPlane]
                               : nullptr;
        const unsigned top = (1u << g.alphaDepth) - 1;
        for (unsigned x = left; x < right; ++x) {
            out[4 * x] = b[x];
            out[4 * x + 1] = gr[x];
            out[4 * x + 2] = r[x];
            if (a == nullptr) {
                out[4 * x + 3] = 255;
            } else if (g.alphaDepth == 8) {
                out[4 * x + 3] = a[x];
            } else {
                uint16_t v;
                std::memcpy(&v, a + 2 * x, 2);
                out[4 * x + 3] = uint8_t(std::min<unsigned>(v, top) >> (g.alphaDepth - 8));
            }
        }
    } else {
        interleave3(r + left, gr + left, b + left, out + 3 * size_t(left), right > left ? right - left : 0);
    }
    if (g.streamed && right > left)
        copyStreamed(row + bytes * left, out + bytes * left, bytes * (right - left));
    return 0;
}

// A packed row of the picture into zimg's R, G, B (and A) rows, the last
// column and row repeated into the samples past the picture.
int deinterleaveRow(void* user, unsigned i, unsigned left, unsigned right) {
    const Pass& pass = *static_cast<Pass*>(user);
    const ZimgConverter::Graph& g = *pass.graph;
    const int bytes = g.packed == AV_PIX_FMT_BGRA ? 4 : 3;
    const int row = std::min<int>(int(i), g.frame.height - 1);
    const uint8_t* in = pass.packed + ptrdiff_t(row) * pass.packedStride;
    uint8_t* r = packedRow(g, 0, i);
    uint8_t* gr = packedRow(g, 1, i);
    uint8_t* b = packedRow(g, 2, i);
    const unsigned last = unsigned(g.frame.width - 1);
    const unsigned inside = std::min(right, last + 1);
    if (bytes == 3 && inside > left)
        deinterleave3(in + 3 * size_t(left), r + left, gr + left, b + left, inside - left);
    for (unsigned x = bytes == 3 ? std::max(left, inside) : left; x < right; ++x) {
        const uint8_t* pixel = in + size_t(std::min(x, last)) * size_t(bytes);
        b[x] = pixel[0];
        gr[x] = pixel[1];
        r[x] = pixel[2];
    }
    // The alpha straight into the frame's plane, of the picture's own samples.
    if (bytes == 4 && g.alphaPlane >= 0 && int(i) < g.frame.height) {
        uint8_t* a = pass.frame->data[g.alphaPlane] + ptrdiff_t(i) * pass.frame->stride[g.alphaPlane];
        const unsigned end = std::min(right, last + 1);
        for (unsigned x = left; x < end; ++x) {
            const uint8_t alpha = in[size_t(x) * 4 + 3];
            if (g.alphaDepth == 8) {
                a[x] = alpha;
            } else {
                const uint16_t v = uint16_t((unsigned(alpha) << (g.alphaDepth - 8)) | (alpha >> (16 - g.alphaDepth)));
                std::memcpy(a + 2 * x, &v, 2);
            }
        }
    }
    return 0;
}

} // namespace

ZimgConverter::ZimgConverter() = default;
ZimgConverter::~ZimgConverter() = default;
ZimgConverter::ZimgConverter(ZimgConverter&&) noexcept = default;
ZimgConverter& ZimgConverter::operator=(ZimgConverter&&) noexcept = default;

ZimgConverter::Graph& ZimgConverter::graphFor(const PlaneFormat& frame, AVPixelFormat packed, bool toPacked,
                                              Dither dither) {
    // Only samples deeper than the packed ones are dithered: 8-bit ones are
    // rounded exactly, whatever was asked.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(frame.format);
    if (d == nullptr || !toPacked || depthOf(*d) <= 8)
        dither = Dither::None;
    for (size_t k = 0; k < graphs_.size(); ++k) {
        Graph& g = *graphs_[k];
        if (g.frame == frame && g.packed == packed && g.toPacked == toPacked && g.dither == dither) {
            std::rotate(graphs_.begin(), graphs_.begin() + ptrdiff_t(k), graphs_.begin() + ptrdiff_t(k) + 1);
            return *graphs_.front();
        }
    }
    if (d == nullptr || !zimgTakes(frame.format))
        throw std::runtime_error(std::string("zimg takes no frames of ") +
                                 (d != nullptr ? d->name : "an unknown format"));
    if (packed != AV_PIX_FMT_BGR24 && packed != AV_PIX_FMT_BGRA)
        throw std::invalid_argument("packed pixels are bgr24 or bgra");
    if (frame.width < 1 || frame.height < 1)
        throw std::invalid_argument("a picture has rows and columns");

    auto g = std::make_unique<Graph>();
    g->frame = frame;
    g->packed = packed;
    g->toPacked = toPacked;
    g->dither = dither;
    g->layout = layoutOf(*d);
    const int stepW = 1 << d->log2_chroma_w, stepH = 1 << d->log2_chroma_h;
    g->workWidth = (frame.width + stepW - 1) / stepW * stepW;
    g->workHeight = (frame.height + stepH - 1) / stepH * stepH;
    const bool rgbFrame = (d->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    // The packed side's alpha is zimg's only where the frame has one too:
    // otherwise bgra's alpha is opaque one way and left out the other.
    g->packedPlanes = 3;
    if (g->layout.alpha) {
        const AVComponentDescriptor& alpha = d->comp[d->nb_components - 1];
        g->alphaPlane = alpha.plane;
        g->alphaDepth = alpha.depth;
    }
    g->layout.count = 3;

    zimg_image_format framed, packedFormat;
    zimg_image_format_default(&framed, ZIMG_API_VERSION);
    zimg_image_format_default(&packedFormat, ZIMG_API_VERSION);
    framed.width = packedFormat.width = unsigned(g->workWidth);
    framed.height = packedFormat.height = unsigned(g->workHeight);
    framed.pixel_type = depthOf(*d) > 8 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
    framed.depth = unsigned(depthOf(*d));
    framed.subsample_w = unsigned(d->log2_chroma_w);
    framed.subsample_h = unsigned(d->log2_chroma_h);
    framed.color_family = rgbFrame ? ZIMG_COLOR_RGB : ZIMG_COLOR_YUV;
    framed.matrix_coefficients = rgbFrame ? ZIMG_MATRIX_RGB : matrixOf(frame.matrix);
    framed.pixel_range = rgbFrame || frame.fullRange ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
    framed.chroma_location = sitingOf(frame.siting);
    packedFormat.pixel_type = ZIMG_PIXEL_BYTE;
    packedFormat.depth = 8;
    packedFormat.color_family = ZIMG_COLOR_RGB;
    packedFormat.matrix_coefficients = ZIMG_MATRIX_RGB;
    packedFormat.pixel_range = ZIMG_RANGE_FULL;
    // Both sides the same field, so that zimg places a field's chroma rows
    // where that field's lines lie and moves nothing else.
    const zimg_field_parity_e parity =
        frame.field == 1 ? ZIMG_FIELD_TOP : (frame.field == 2 ? ZIMG_FIELD_BOTTOM : ZIMG_FIELD_PROGRESSIVE);
    framed.field_parity = packedFormat.field_parity = parity;

    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    params.resample_filter = kChromaFilter;
    params.filter_param_a = kChromaLobes;
    params.resample_filter_uv = kChromaFilter;
    params.filter_param_a_uv = kChromaLobes;
    params.dither_type = ditherOf(g->dither);
    params.cpu_type = ZIMG_CPU_AUTO_64B;
    g->graph = toPacked ? zimg_filter_graph_build(&framed, &packedFormat, &params)
                        : zimg_filter_graph_build(&packedFormat, &framed, &params);
    if (g->graph == nullptr)
        refuse("zimg cannot make the conversion");

    size_t temporary = 0;
    if (zimg_filter_graph_get_tmp_size(g->graph, &temporary) != 0)
        refuse("zimg cannot size the conversion");
    g->temporary = alignedBytes(temporary);
    unsigned packedLines = 0, frameLines = 0;
    const int askedPacked = toPacked ? zimg_filter_graph_get_output_buffering(g->graph, &packedLines)
                                     : zimg_filter_graph_get_input_buffering(g->graph, &packedLines);
    const int askedFrame = toPacked ? zimg_filter_graph_get_input_buffering(g->graph, &frameLines)
                                    : zimg_filter_graph_get_output_buffering(g->graph, &frameLines);
    if (askedPacked != 0 || askedFrame != 0)
        refuse("zimg cannot size the conversion");
    const auto maskFor = [&](unsigned lines) {
        const unsigned mask = zimg_select_buffer_mask(lines);
        // A whole picture's rows, as a mask that every row index passes.
        return mask == ZIMG_BUFFER_MAX ? unsigned(zimg_select_buffer_mask(unsigned(g->workHeight))) : mask;
    };
    g->packedMask = maskFor(packedLines);
    g->packedStride = alignedStride(size_t(g->workWidth));
    g->packedRows = alignedBytes(g->packedStride * (size_t(g->packedMask) + 1) * size_t(g->packedPlanes));
    g->streamed = uint64_t(g->workWidth) * uint64_t(g->workHeight) * 3 >= kStreamedBytes;
    if (g->streamed)
        g->packedLine = alignedBytes(size_t(g->workWidth) * 4);
    g->frameMask = maskFor(std::max(frameLines, unsigned(stepH)));
    size_t widest = 0;
    for (int p = 0; p < g->layout.count; ++p)
        widest = std::max(widest, size_t(g->workWidth) * size_t(g->layout.planes[p].bytes));
    g->frameStride = alignedStride(widest);
    g->frameRows = alignedBytes(g->frameStride * (size_t(g->frameMask) + 1) * 4);

    if (graphs_.size() >= 4)
        graphs_.pop_back();
    graphs_.insert(graphs_.begin(), std::move(g));
    ++graphsMade_;
    return *graphs_.front();
}

namespace {

// Whether zimg can read or write the frame's planes where they lie. (A
// streamed conversion writes them through the window: zimg's own stores
// would read every line of the frame in first.)
bool frameDirect(const ZimgConverter::Graph& g, const PlaneView& planes) {
    if ((g.streamed && !g.toPacked) || g.workWidth != g.frame.width || g.workHeight != g.frame.height)
        return false;
    for (int p = 0; p < g.layout.count; ++p) {
        const int plane = g.layout.planes[p].plane;
        if (!aligned(planes.data[plane], planes.stride[plane]))
            return false;
    }
    return true;
}

template <typename Buffer>
void setFrameSide(Buffer& buffer, const ZimgConverter::Graph& g, const PlaneView& planes, bool direct) {
    for (int p = 0; p < g.layout.count; ++p) {
        const FramePlane& fp = g.layout.planes[p];
        if (direct) {
            buffer.plane[p].data = planes.data[fp.plane];
            buffer.plane[p].stride = planes.stride[fp.plane];
            buffer.plane[p].mask = ZIMG_BUFFER_MAX;
        } else {
            buffer.plane[p].data = frameWindowRow(g, p, 0);
            buffer.plane[p].stride = ptrdiff_t(g.frameStride);
            buffer.plane[p].mask = g.frameMask >> fp.shiftH;
        }
    }
}

template <typename Buffer>
void setPackedSide(Buffer& buffer, const ZimgConverter::Graph& g) {
    for (int p = 0; p < g.packedPlanes; ++p) {
        buffer.plane[p].data = packedRow(g, p, 0);
        buffer.plane[p].stride = ptrdiff_t(g.packedStride);
        buffer.plane[p].mask = g.packedMask;
    }
}

// The alpha plane of a frame whose packed pixels had none: opaque.
void fillOpaque(const PlaneFormat& to, const PlaneView& planes) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(to.format);
    const AVComponentDescriptor& alpha = d->comp[d->nb_components - 1];
    const unsigned opaque = (1u << alpha.depth) - 1;
    for (int y = 0; y < to.height; ++y) {
        uint8_t* row = planes.data[alpha.plane] + ptrdiff_t(y) * planes.stride[alpha.plane];
        if (alpha.depth > 8)
            for (int x = 0; x < to.width; ++x) {
                const uint16_t value = uint16_t(opaque);
                std::memcpy(row + 2 * x, &value, 2);
            }
        else
            std::memset(row, 0xff, size_t(to.width));
    }
}

} // namespace

void ZimgConverter::toPacked(const PlaneFormat& from, const PlaneView& planes, AVPixelFormat packed, uint8_t* out,
                             ptrdiff_t outStride, Dither dither) {
    Graph& g = graphFor(from, packed, true, dither);
    Pass pass{&g, &planes, out, outStride, frameDirect(g, planes)};
    zimg_image_buffer_const source;
    std::memset(&source, 0, sizeof source);
    source.version = ZIMG_API_VERSION;
    setFrameSide(source, g, planes, pass.frameDirect);
    zimg_image_buffer target;
    std::memset(&target, 0, sizeof target);
    target.version = ZIMG_API_VERSION;
    setPackedSide(target, g);
    if (zimg_filter_graph_process(g.graph, &source, &target, g.temporary.get(),
                                  pass.frameDirect ? nullptr : copyIntoFrameWindow, &pass, interleaveRow, &pass) != 0)
        refuse("zimg cannot convert the frame");
    finishStreamedCopies();
}

void ZimgConverter::fromPacked(const uint8_t* in, ptrdiff_t inStride, AVPixelFormat packed, const PlaneFormat& to,
                               const PlaneView& planes) {
    Graph& g = graphFor(to, packed, false, Dither::None);
    Pass pass{&g, &planes, const_cast<uint8_t*>(in), inStride, frameDirect(g, planes)};
    zimg_image_buffer_const source;
    std::memset(&source, 0, sizeof source);
    source.version = ZIMG_API_VERSION;
    setPackedSide(source, g);
    zimg_image_buffer target;
    std::memset(&target, 0, sizeof target);
    target.version = ZIMG_API_VERSION;
    setFrameSide(target, g, planes, pass.frameDirect);
    if (zimg_filter_graph_process(g.graph, &source, &target, g.temporary.get(), deinterleaveRow, &pass,
                                  pass.frameDirect ? nullptr : copyOutOfFrameWindow, &pass) != 0)
        refuse("zimg cannot convert the frame");
    finishStreamedCopies();
    if (g.layout.alpha && packed != AV_PIX_FMT_BGRA)
        fillOpaque(to, planes);
}
