// The conversions to and from the filter's packed pixels against a plain
// double-precision model of what they mean: the matrix and range of the
// recommendations (BT.601, BT.709, BT.2020), chroma rebuilt and made again
// by Lanczos interpolation of 3 lobes over the samples around each pixel at
// the stated siting (past an edge the samples mirrored about it; the
// weights of a pixel summing to 1), every result rounded once to the
// nearest level. Every pixel must be that level;
// only where the exact value lies within a thousandth of a level of a half
// may the float arithmetic land on either side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/frames/zimg_convert.h"

namespace {

// --- The model -------------------------------------------------------------

struct Luma {
    double kr, kb;
};

Luma lumaOf(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_BT709:
        return {0.2126, 0.0722};
    case AVCOL_SPC_BT2020_NCL:
        return {0.2627, 0.0593};
    default:
        return {0.299, 0.114}; // BT.601
    }
}

// Code values of `depth` bits to and from Y' in 0..1 and Cb, Cr in -0.5..0.5.
struct Quantiser {
    double lumaOffset, lumaScale, chromaOffset, chromaScale, top;
};

Quantiser quantiserOf(int depth, bool fullRange) {
    const double unit = double(1 << (depth - 8));
    const double top = double((1 << depth) - 1);
    if (fullRange)
        return {0, top, double(1 << (depth - 1)), top, top};
    return {16 * unit, 219 * unit, 128 * unit, 224 * unit, top};
}

// Where chroma sample 0 lies on the luma grid, in luma samples, across and
// down; for a field, down in that field's own rows (its chroma rows lie
// between its own lines as the frame's chroma rows between the frame's).
double acrossOffset(AVChromaLocation siting, int shift) {
    if (shift == 0)
        return 0;
    const bool left = siting == AVCHROMA_LOC_LEFT || siting == AVCHROMA_LOC_TOPLEFT ||
                      siting == AVCHROMA_LOC_BOTTOMLEFT || siting == AVCHROMA_LOC_UNSPECIFIED;
    return left ? 0 : ((1 << shift) - 1) / 2.0;
}

double downOffset(AVChromaLocation siting, int shift, int field) {
    if (shift == 0)
        return 0;
    double frameOffset = 0.5;
    if (siting == AVCHROMA_LOC_TOPLEFT || siting == AVCHROMA_LOC_TOP)
        frameOffset = 0;
    else if (siting == AVCHROMA_LOC_BOTTOMLEFT || siting == AVCHROMA_LOC_BOTTOM)
        frameOffset = 1;
    // A field's chroma row j is the frame's chroma row 2j (top) or 2j + 1
    // (bottom), at frame row 4j + offset or 4j + 2 + offset; the field's own
    // row r is frame row 2r (top) or 2r + 1 (bottom).
    if (field == 1)
        return frameOffset / 2;
    if (field == 2)
        return (frameOffset + 1) / 2;
    return frameOffset;
}

// A sample of a row, past either end the row mirrored about its end (the
// end sample repeated once, then the ones before it).
double edgeSample(const std::vector<double>& row, int k) {
    const int n = int(row.size());
    while (k < 0 || k >= n)
        k = k < 0 ? -k - 1 : 2 * n - 1 - k;
    return row[size_t(k)];
}

constexpr double kPi = 3.14159265358979323846;
constexpr int kLobes = 3;

double sinc(double x) {
    return x == 0 ? 1 : std::sin(kPi * x) / (kPi * x);
}

double lanczos(double x) {
    return std::fabs(x) < kLobes ? sinc(x) * sinc(x / kLobes) : 0;
}

// A chroma row, sample k at luma position step * k + offset, interpolated
// to each of `width` luma positions.
std::vector<double> upsample(const std::vector<double>& chroma, int width, int step, double offset) {
    std::vector<double> out(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double u = (x - offset) / step;
        double sum = 0, weights = 0;
        for (int k = int(std::floor(u)) - kLobes; k <= int(std::ceil(u)) + kLobes; ++k) {
            const double w = lanczos(u - k);
            sum += w * edgeSample(chroma, k);
            weights += w;
        }
        out[size_t(x)] = sum / weights;
    }
    return out;
}

// `samples` chroma samples of a luma row, sample k at luma position
// step * k + offset: the kernel widened to the samples' spacing over the
// luma samples around it. A row of a part chroma sample (an odd width) is
// first made whole by repeating its last sample.
std::vector<double> downsample(std::vector<double> row, int samples, int step, double offset) {
    row.resize(size_t(samples) * size_t(step), row.back());
    std::vector<double> out(static_cast<size_t>(samples));
    for (int k = 0; k < samples; ++k) {
        const double centre = step * k + offset;
        double sum = 0, weights = 0;
        for (int x = int(std::floor(centre)) - kLobes * step; x <= int(std::ceil(centre)) + kLobes * step; ++x) {
            const double w = lanczos((x - centre) / step);
            sum += w * edgeSample(row, x);
            weights += w;
        }
        out[size_t(k)] = sum / weights;
    }
    return out;
}

// A plane as doubles, `rows` of `columns`.
struct Grid {
    int columns = 0, rows = 0;
    std::vector<double> values;
    double at(int x, int y) const { return values[size_t(y) * size_t(columns) + size_t(x)]; }
    double& at(int x, int y) { return values[size_t(y) * size_t(columns) + size_t(x)]; }
};

Grid grid(int columns, int rows) {
    Grid g;
    g.columns = columns;
    g.rows = rows;
    g.values.assign(size_t(columns) * size_t(rows), 0);
    return g;
}

Grid upsampleGrid(const Grid& chroma, int width, int height, int shiftW, int shiftH, double across, double down) {
    Grid wide = grid(width, chroma.rows), full = grid(width, height);
    for (int y = 0; y < chroma.rows; ++y) {
        std::vector<double> row(chroma.values.begin() + ptrdiff_t(y) * chroma.columns,
                                chroma.values.begin() + ptrdiff_t(y + 1) * chroma.columns);
        const std::vector<double> out = upsample(row, width, 1 << shiftW, across);
        std::copy(out.begin(), out.end(), wide.values.begin() + ptrdiff_t(y) * width);
    }
    for (int x = 0; x < width; ++x) {
        std::vector<double> column(size_t(chroma.rows));
        for (int y = 0; y < chroma.rows; ++y)
            column[size_t(y)] = wide.at(x, y);
        const std::vector<double> out = upsample(column, height, 1 << shiftH, down);
        for (int y = 0; y < height; ++y)
            full.at(x, y) = out[size_t(y)];
    }
    return full;
}

Grid downsampleGrid(const Grid& full, int columns, int rows, int shiftW, int shiftH, double across, double down) {
    Grid narrow = grid(columns, full.rows), out = grid(columns, rows);
    for (int y = 0; y < full.rows; ++y) {
        std::vector<double> row(full.values.begin() + ptrdiff_t(y) * full.columns,
                                full.values.begin() + ptrdiff_t(y + 1) * full.columns);
        const std::vector<double> samples = shiftW == 0 ? row : downsample(row, columns, 1 << shiftW, across);
        std::copy(samples.begin(), samples.end(), narrow.values.begin() + ptrdiff_t(y) * columns);
    }
    for (int x = 0; x < columns; ++x) {
        std::vector<double> column(size_t(full.rows));
        for (int y = 0; y < full.rows; ++y)
            column[size_t(y)] = narrow.at(x, y);
        const std::vector<double> samples = shiftH == 0 ? column : downsample(column, rows, 1 << shiftH, down);
        for (int y = 0; y < rows; ++y)
            out.at(x, y) = samples[size_t(y)];
    }
    return out;
}

// --- Test frames -------------------------------------------------------------

struct Case {
    const char* name;
    AVPixelFormat format;
    int width, height;
    AVColorSpace matrix;
    bool fullRange;
    AVChromaLocation siting;
    int field;
    bool misaligned; // planes at an address zimg cannot read in place
};

// Planes of a case, in memory FFmpeg's way, with room for a misalignment.
struct TestPlanes {
    std::vector<uint8_t*> blocks;
    PlaneView view;
    int columns[3] = {0, 0, 0}, rows[3] = {0, 0, 0};
    int bytes = 1;
    ~TestPlanes() {
        for (uint8_t* b : blocks)
            av_free(b);
    }
    unsigned get(int plane, int x, int y) const {
        const uint8_t* p = view.data[plane] + ptrdiff_t(y) * view.stride[plane] + ptrdiff_t(x) * bytes;
        if (bytes == 1)
            return *p;
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    void set(int plane, int x, int y, unsigned value) {
        uint8_t* p = view.data[plane] + ptrdiff_t(y) * view.stride[plane] + ptrdiff_t(x) * bytes;
        if (bytes == 1) {
            *p = uint8_t(value);
        } else {
            const uint16_t v = uint16_t(value);
            std::memcpy(p, &v, 2);
        }
    }
};

void makePlanes(TestPlanes& planes, const Case& c) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(c.format);
    planes.bytes = d->comp[0].depth > 8 ? 2 : 1;
    for (int p = 0; p < 3; ++p) {
        const int sw = p == 0 ? 0 : d->log2_chroma_w, sh = p == 0 ? 0 : d->log2_chroma_h;
        planes.columns[p] = (c.width + (1 << sw) - 1) >> sw;
        planes.rows[p] = (c.height + (1 << sh) - 1) >> sh;
        const ptrdiff_t stride = ((planes.columns[p] * planes.bytes + 63) / 64) * 64 + (c.misaligned ? 64 : 0);
        uint8_t* block = static_cast<uint8_t*>(av_mallocz(size_t(stride) * size_t(planes.rows[p]) + 64));
        planes.blocks.push_back(block);
        // A plane 2 bytes in: a 16-bit sample stays whole, zimg's vectors do not.
        planes.view.data[p] = block + (c.misaligned ? 2 : 0);
        planes.view.stride[p] = stride;
    }
}

PlaneFormat formatOf(const Case& c) {
    PlaneFormat f;
    f.format = c.format;
    f.width = c.width;
    f.height = c.height;
    f.matrix = c.matrix;
    f.fullRange = c.fullRange;
    f.siting = c.siting;
    f.field = c.field;
    return f;
}

int depthOf(const Case& c) {
    return av_pix_fmt_desc_get(c.format)->comp[0].depth;
}

// Within float's reach of the correctly rounded level of `exact`, clamped
// to 0..top: that level, or either level beside a half it nearly is.
bool roundedWell(unsigned got, double exact, double top, int& ties) {
    const double clamped = std::min(std::max(exact, 0.0), top);
    const double nearest = std::floor(clamped + 0.5);
    if (double(got) == nearest)
        return true;
    const double half = std::floor(clamped) + 0.5;
    if (std::fabs(clamped - half) < 1e-3 && (double(got) == half - 0.5 || double(got) == half + 0.5)) {
        ++ties;
        return true;
    }
    return false;
}

std::string describe(const Case& c) {
    return std::string(c.name) + " (" + av_get_pix_fmt_name(c.format) + " " + std::to_string(c.width) + "x" +
           std::to_string(c.height) + ")";
}

const Case kCases[] = {
    {"420 709 limited left", AV_PIX_FMT_YUV420P, 64, 32, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, false},
    {"420 709 limited left odd", AV_PIX_FMT_YUV420P, 37, 23, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, false},
    {"420 601 full centre", AV_PIX_FMT_YUV420P, 48, 30, AVCOL_SPC_BT470BG, true, AVCHROMA_LOC_CENTER, 0, false},
    {"420 601 limited top-left", AV_PIX_FMT_YUV420P, 40, 26, AVCOL_SPC_SMPTE170M, false, AVCHROMA_LOC_TOPLEFT, 0,
     false},
    {"420 709 limited bottom", AV_PIX_FMT_YUV420P, 40, 26, AVCOL_SPC_BT709, false, AVCHROMA_LOC_BOTTOM, 0, false},
    {"420 709 misaligned", AV_PIX_FMT_YUV420P, 64, 32, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, true},
    {"420 top field", AV_PIX_FMT_YUV420P, 64, 16, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 1, false},
    {"420 bottom field", AV_PIX_FMT_YUV420P, 64, 16, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 2, false},
    {"422 709 limited left", AV_PIX_FMT_YUV422P, 62, 20, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, false},
    {"422 601 full centre", AV_PIX_FMT_YUV422P, 33, 17, AVCOL_SPC_BT470BG, true, AVCHROMA_LOC_CENTER, 0, false},
    {"444 709 limited", AV_PIX_FMT_YUV444P, 35, 19, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, false},
    {"444 601 full", AV_PIX_FMT_YUV444P, 64, 16, AVCOL_SPC_BT470BG, true, AVCHROMA_LOC_LEFT, 0, false},
    {"420 10-bit 2020 limited left", AV_PIX_FMT_YUV420P10LE, 64, 32, AVCOL_SPC_BT2020_NCL, false, AVCHROMA_LOC_LEFT, 0,
     false},
    {"420 10-bit 709 full centre odd", AV_PIX_FMT_YUV420P10LE, 45, 21, AVCOL_SPC_BT709, true, AVCHROMA_LOC_CENTER, 0,
     true},
    {"422 10-bit 709 limited left", AV_PIX_FMT_YUV422P10LE, 50, 20, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0,
     false},
    {"444 10-bit 2020 full", AV_PIX_FMT_YUV444P10LE, 40, 12, AVCOL_SPC_BT2020_NCL, true, AVCHROMA_LOC_LEFT, 0, false},
    // pictures large enough for their results to be streamed out around the
    // cache, one with rows of an odd number of bytes (none 16-byte aligned)
    {"420 709 limited left streamed", AV_PIX_FMT_YUV420P, 1280, 720, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0,
     false},
    {"422 709 limited streamed odd misaligned", AV_PIX_FMT_YUV422P, 1031, 681, AVCOL_SPC_BT709, false,
     AVCHROMA_LOC_LEFT, 0, true},
    // pictures smaller than the filter's reach: every sample is near an edge
    {"420 one pixel", AV_PIX_FMT_YUV420P, 1, 1, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, false},
    {"420 three by one", AV_PIX_FMT_YUV420P, 3, 1, AVCOL_SPC_BT709, false, AVCHROMA_LOC_CENTER, 0, false},
    {"422 one by five", AV_PIX_FMT_YUV422P, 1, 5, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, false},
    {"420 two by two", AV_PIX_FMT_YUV420P10LE, 2, 2, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, false},
};

// Random code values over the whole range of each plane (past the nominal
// range too, so that clamping shows).
void fillRandom(TestPlanes& planes, const Case& c, uint32_t seed) {
    std::mt19937 random(seed);
    const unsigned top = (1u << depthOf(c)) - 1;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < planes.rows[p]; ++y)
            for (int x = 0; x < planes.columns[p]; ++x)
                planes.set(p, x, y, unsigned(random() % (top + 1)));
}

TEST(ZimgConvert, ToPackedIsTheCorrectlyRoundedModel) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(describe(c));
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(c.format);
        TestPlanes planes;
        makePlanes(planes, c);
        fillRandom(planes, c, 7);
        std::vector<uint8_t> packed(size_t(c.width) * size_t(c.height) * 3 + 1);
        ZimgConverter converter;
        converter.toPacked(formatOf(c), planes.view, AV_PIX_FMT_BGR24, packed.data(), c.width * 3, Dither::None);

        const Quantiser q = quantiserOf(depthOf(c), c.fullRange);
        const Luma l = lumaOf(c.matrix);
        Grid cb = grid(planes.columns[1], planes.rows[1]), cr = cb;
        for (int y = 0; y < cb.rows; ++y)
            for (int x = 0; x < cb.columns; ++x) {
                cb.at(x, y) = (planes.get(1, x, y) - q.chromaOffset) / q.chromaScale;
                cr.at(x, y) = (planes.get(2, x, y) - q.chromaOffset) / q.chromaScale;
            }
        const double across = acrossOffset(c.siting, d->log2_chroma_w);
        const double down = downOffset(c.siting, d->log2_chroma_h, c.field);
        const Grid fullCb = upsampleGrid(cb, c.width, c.height, d->log2_chroma_w, d->log2_chroma_h, across, down);
        const Grid fullCr = upsampleGrid(cr, c.width, c.height, d->log2_chroma_w, d->log2_chroma_h, across, down);
        int wrong = 0, ties = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const double luma = (planes.get(0, x, y) - q.lumaOffset) / q.lumaScale;
                const double r = luma + 2 * (1 - l.kr) * fullCr.at(x, y);
                const double b = luma + 2 * (1 - l.kb) * fullCb.at(x, y);
                const double g = (luma - l.kr * r - l.kb * b) / (1 - l.kr - l.kb);
                const uint8_t* pixel = packed.data() + (size_t(y) * size_t(c.width) + size_t(x)) * 3;
                const double exact[3] = {b * 255, g * 255, r * 255};
                for (int k = 0; k < 3; ++k)
                    if (!roundedWell(pixel[k], exact[k], 255, ties) && ++wrong <= 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel "
                                      << "BGR"[k] << ": " << int(pixel[k]) << ", the model " << exact[k];
            }
        EXPECT_EQ(wrong, 0) << "samples off the correctly rounded level";
        EXPECT_LE(ties * 100, c.width * c.height * 3) << "near-halves taken either way: " << ties;
    }
}

TEST(ZimgConvert, FromPackedIsTheCorrectlyRoundedModel) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(describe(c));
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(c.format);
        std::mt19937 random(11);
        std::vector<uint8_t> packed(size_t(c.width) * size_t(c.height) * 3);
        for (uint8_t& byte : packed)
            byte = uint8_t(random());
        TestPlanes planes;
        makePlanes(planes, c);
        ZimgConverter converter;
        converter.fromPacked(packed.data(), c.width * 3, AV_PIX_FMT_BGR24, formatOf(c), planes.view);

        const Quantiser q = quantiserOf(depthOf(c), c.fullRange);
        const Luma l = lumaOf(c.matrix);
        Grid luma = grid(c.width, c.height), cb = luma, cr = luma;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* pixel = packed.data() + (size_t(y) * size_t(c.width) + size_t(x)) * 3;
                const double b = pixel[0] / 255.0, g = pixel[1] / 255.0, r = pixel[2] / 255.0;
                const double yy = l.kr * r + (1 - l.kr - l.kb) * g + l.kb * b;
                luma.at(x, y) = yy;
                cb.at(x, y) = (b - yy) / (2 * (1 - l.kb));
                cr.at(x, y) = (r - yy) / (2 * (1 - l.kr));
            }
        const double across = acrossOffset(c.siting, d->log2_chroma_w);
        const double down = downOffset(c.siting, d->log2_chroma_h, c.field);
        const Grid smallCb =
            downsampleGrid(cb, planes.columns[1], planes.rows[1], d->log2_chroma_w, d->log2_chroma_h, across, down);
        const Grid smallCr =
            downsampleGrid(cr, planes.columns[1], planes.rows[1], d->log2_chroma_w, d->log2_chroma_h, across, down);
        int wrong = 0, ties = 0, samples = 0;
        const auto check = [&](int plane, int x, int y, double exact) {
            ++samples;
            const unsigned got = planes.get(plane, x, y);
            if (!roundedWell(got, exact, q.top, ties) && ++wrong <= 5)
                ADD_FAILURE() << "plane " << plane << " sample " << x << "," << y << ": " << got << ", the model "
                              << exact;
        };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                check(0, x, y, luma.at(x, y) * q.lumaScale + q.lumaOffset);
        for (int y = 0; y < planes.rows[1]; ++y)
            for (int x = 0; x < planes.columns[1]; ++x) {
                check(1, x, y, smallCb.at(x, y) * q.chromaScale + q.chromaOffset);
                check(2, x, y, smallCr.at(x, y) * q.chromaScale + q.chromaOffset);
            }
        EXPECT_EQ(wrong, 0) << "samples off the correctly rounded level";
        EXPECT_LE(ties * 100, samples) << "near-halves taken either way: " << ties;
    }
}

// Alpha goes along as it is, beside the colours and touching none of them:
// exactly at 8 bits both ways; deeper, as its top 8 bits, and back with them
// repeated below (as FFmpeg's codecs widen alpha); a frame without it gives
// opaque bgra, and bgr24 into a frame with it fills its plane opaque.
TEST(ZimgConvert, AlphaIsCarriedAlong) {
    struct AlphaCase {
        AVPixelFormat format;
        bool hasAlpha;
    };
    for (const AlphaCase& a : {AlphaCase{AV_PIX_FMT_YUVA420P, true}, AlphaCase{AV_PIX_FMT_YUVA444P10LE, true},
                               AlphaCase{AV_PIX_FMT_YUV420P, false}}) {
        SCOPED_TRACE(av_get_pix_fmt_name(a.format));
        const int width = 34, height = 10;
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(a.format);
        const int depth = d->comp[0].depth, bytes = depth > 8 ? 2 : 1;
        std::vector<std::vector<uint8_t>> blocks;
        PlaneView view;
        for (int p = 0; p < d->nb_components; ++p) {
            const int sh = p == 1 || p == 2 ? d->log2_chroma_h : 0;
            blocks.emplace_back(size_t(128 * bytes) * size_t(height >> sh) + 64);
        }
        PlaneFormat format;
        format.format = a.format;
        format.width = width;
        format.height = height;
        format.matrix = AVCOL_SPC_BT709;
        for (size_t p = 0; p < blocks.size(); ++p) {
            uint8_t* base = blocks[p].data();
            view.data[p] = base + (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
            view.stride[p] = 128 * bytes;
        }
        std::mt19937 random(3);
        const auto sample = [&](int p, int x, int y) { return view.data[p] + y * view.stride[p] + x * bytes; };
        for (int p = 0; p < d->nb_components; ++p) {
            const int sw = p == 1 || p == 2 ? d->log2_chroma_w : 0, sh = p == 1 || p == 2 ? d->log2_chroma_h : 0;
            for (int y = 0; y < (height >> sh); ++y)
                for (int x = 0; x < (width >> sw); ++x) {
                    const uint16_t v = uint16_t(random() % (1u << depth));
                    std::memcpy(sample(p, x, y), &v, size_t(bytes));
                }
        }
        std::vector<uint8_t> packed(size_t(width) * height * 4);
        ZimgConverter converter;
        converter.toPacked(format, view, AV_PIX_FMT_BGRA, packed.data(), width * 4, Dither::None);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint16_t alpha = 0;
                if (a.hasAlpha)
                    std::memcpy(&alpha, sample(3, x, y), size_t(bytes));
                const unsigned expected = a.hasAlpha ? unsigned(alpha) >> (depth - 8) : 255;
                wrong += packed[(size_t(y) * width + x) * 4 + 3] != expected;
            }
        EXPECT_EQ(wrong, 0) << "alpha samples off the rounded level, into bgra";
        // The colours are those without alpha, transparent pixels' too (a
        // later key may show them).
        std::vector<uint8_t> colours(size_t(width) * height * 3);
        ZimgConverter plain;
        plain.toPacked(format, view, AV_PIX_FMT_BGR24, colours.data(), width * 3, Dither::None);
        wrong = 0;
        for (size_t k = 0; k < size_t(width) * height; ++k)
            for (int c = 0; c < 3; ++c)
                wrong += packed[k * 4 + size_t(c)] != colours[k * 3 + size_t(c)];
        EXPECT_EQ(wrong, 0) << "colours that alpha changed";

        for (size_t k = 3; k < packed.size(); k += 4)
            packed[k] = uint8_t(random());
        converter.fromPacked(packed.data(), width * 4, AV_PIX_FMT_BGRA, format, view);
        if (!a.hasAlpha)
            continue;
        wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint16_t alpha = 0;
                std::memcpy(&alpha, sample(3, x, y), size_t(bytes));
                const unsigned given = packed[(size_t(y) * width + x) * 4 + 3];
                const unsigned widened = depth == 8 ? given : (given << (depth - 8)) | (given >> (16 - depth));
                wrong += alpha != widened;
                // and back as itself
                wrong += (widened >> (depth - 8)) != given;
            }
        EXPECT_EQ(wrong, 0) << "alpha samples off the rounded level, from bgra";
        // Packed pixels without alpha make a frame with it opaque.
        std::vector<uint8_t> opaque(size_t(width) * height * 3, 100);
        converter.fromPacked(opaque.data(), width * 3, AV_PIX_FMT_BGR24, format, view);
        wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint16_t alpha = 0;
                std::memcpy(&alpha, sample(3, x, y), size_t(bytes));
                wrong += alpha != (1 << depth) - 1;
            }
        EXPECT_EQ(wrong, 0) << "alpha samples not opaque from bgr24";
    }
}

// A conversion is made once and kept: frame after frame of one kind, the
// two fields of interlaced frames, and 8-bit frames whatever dither was
// asked (they are never dithered).
TEST(ZimgConvert, EachConversionIsMadeOnce) {
    const Case frame{"frame", AV_PIX_FMT_YUV420P, 64, 32, AVCOL_SPC_BT709, false, AVCHROMA_LOC_LEFT, 0, false};
    TestPlanes planes;
    makePlanes(planes, frame);
    fillRandom(planes, frame, 5);
    std::vector<uint8_t> packed(size_t(frame.width) * frame.height * 3);
    ZimgConverter converter;
    for (int k = 0; k < 3; ++k) {
        converter.toPacked(formatOf(frame), planes.view, AV_PIX_FMT_BGR24, packed.data(), frame.width * 3,
                           Dither::Ordered);
        converter.fromPacked(packed.data(), frame.width * 3, AV_PIX_FMT_BGR24, formatOf(frame), planes.view);
    }
    EXPECT_EQ(converter.graphsMade(), 2u) << "one each way";
    for (int k = 0; k < 3; ++k)
        for (int field = 1; field <= 2; ++field) {
            PlaneFormat half = formatOf(frame);
            half.height /= 2;
            half.field = field;
            converter.toPacked(half, planes.view, AV_PIX_FMT_BGR24, packed.data(), frame.width * 3, Dither::None);
        }
    EXPECT_EQ(converter.graphsMade(), 4u) << "and one a field";
}

} // namespace
