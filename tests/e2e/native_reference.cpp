// Checks a raw bgr24 stream that the host program rendered against the
// native build of the pixel model. For frame k the options are those the keys
// give at time k: the first key's before it, the last key's from the last key
// on, and between two keys the interpolation of the later key with the key
// before it. Each frame is then filtered row by row with the scalar model and
// compared byte for byte.
//
//   e2e_native_reference [--bits 24|32] [--within MEAN] WIDTHxHEIGHT KEYS SOURCE RENDERED
//
// --bits 32: frames of 4-byte pixels (bgra), the fourth byte carried.
// --within MEAN: the rendered frames went through a lossy codec; each frame
// must come within MEAN of the model on average over its bytes.
//
// Exit 0 when every frame matches; 1 with the first difference otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/keylist/key_list.h"
#include "core/track/shift_track.h"

namespace {

std::vector<uint8_t> readAll(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "native_reference: %s: cannot be read\n", path);
        std::exit(2);
    }
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0, pixelBytes = 3;
    double within = -1;
    while (argc > 2 && (std::strcmp(argv[1], "--bits") == 0 || std::strcmp(argv[1], "--within") == 0)) {
        if (std::strcmp(argv[1], "--bits") == 0)
            pixelBytes = std::atoi(argv[2]) / 8;
        else
            within = std::atof(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc != 5 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
        (pixelBytes != 3 && pixelBytes != 4)) {
        std::fprintf(stderr, "usage: e2e_native_reference [--bits 24|32] [--within MEAN] WIDTHxHEIGHT KEYS "
                             "SOURCE RENDERED\n");
        return 2;
    }
    const KeyListResult parsed = parseKeyList(argv[2]);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "native_reference: %s\n", parsed.error.c_str());
        return 2;
    }
    const ShiftTrack track{parsed.keys};
    const std::vector<uint8_t> source = readAll(argv[3]), rendered = readAll(argv[4]);
    const size_t rowBytes = size_t(width) * pixelBytes, frameBytes = rowBytes * height;
    if (source.empty() || source.size() % frameBytes != 0) {
        std::fprintf(stderr, "native_reference: the source is not whole frames of %dx%d\n", width, height);
        return 2;
    }
    if (rendered.size() != source.size()) {
        std::fprintf(stderr, "FAIL: %zu bytes rendered for %zu bytes of source (%zu frames)\n", rendered.size(),
                     source.size(), source.size() / frameBytes);
        return 1;
    }
    const size_t frames = source.size() / frameBytes;
    std::vector<uint8_t> expected(rowBytes);
    double worst = 0;
    for (size_t k = 0; k < frames; ++k) {
        const Shifts shifts = shiftsAtTime(track, static_cast<uint32_t>(k));
        const PixelShift shift = pixelShiftOf(shifts);
        uint64_t difference = 0;
        for (int y = 0; y < height; ++y) {
            const size_t at = k * frameBytes + y * rowBytes;
            filterRowScalar(&source[at], expected.data(), width, pixelBytes, shift, ChannelOrder::Bgr);
            if (within >= 0) {
                for (size_t i = 0; i < rowBytes; ++i)
                    difference += uint64_t(std::abs(int(expected[i]) - int(rendered[at + i])));
                continue;
            }
            if (std::memcmp(expected.data(), &rendered[at], rowBytes) == 0)
                continue;
            int x = 0;
            while (std::memcmp(&expected[x * pixelBytes], &rendered[at + x * pixelBytes], pixelBytes) == 0)
                ++x;
            const uint8_t* s = &source[at + x * pixelBytes];
            const uint8_t* e = &expected[x * pixelBytes];
            const uint8_t* g = &rendered[at + x * pixelBytes];
            std::fprintf(stderr,
                         "FAIL: frame %zu (options %d, %d), pixel (%d, %d) from the top: source %u,%u,%u "
                         "expected %u,%u,%u, rendered %u,%u,%u (bgr)\n",
                         k, shifts.hue, shifts.saturation, x, y, s[0], s[1], s[2], e[0], e[1], e[2], g[0], g[1], g[2]);
            return 1;
        }
        const double mean = double(difference) / double(frameBytes);
        worst = mean > worst ? mean : worst;
        if (within >= 0 && mean > within) {
            std::fprintf(stderr, "FAIL: frame %zu (options %d, %d) is %.2f from the model on average (allowed %.2f)\n",
                         k, shifts.hue, shifts.saturation, mean, within);
            return 1;
        }
    }
    if (within >= 0)
        std::printf("native_reference: %zu frames of %dx%d within %.2f of the model (the worst %.2f)\n", frames, width,
                    height, within, worst);
    else
        std::printf("native_reference: %zu frames of %dx%d match the model\n", frames, width, height);
    return 0;
}
