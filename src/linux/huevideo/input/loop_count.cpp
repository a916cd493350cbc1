#include "linux/huevideo/input/loop_count.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The first chunks up to the first IDAT: acTL comes before it.
int apngPlays(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return -1;
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = bigEndian32(&bytes[at]);
        const uint8_t* type = &bytes[at + 4];
        if (std::memcmp(type, "acTL", 4) == 0 && length >= 8 && at + 16 <= bytes.size())
            return int(bigEndian32(&bytes[at + 12]) & 0x7fffffff);
        if (std::memcmp(type, "IDAT", 4) == 0 || length > bytes.size())
            return -1;
        at += 12 + size_t(length);
    }
    return -1;
}

// GIF's loop count is the repeats after the first showing (0: forever);
// without the block it is shown once.
int gifPlays(const std::vector<uint8_t>& bytes) {
    static const char kBlock[] = "\x21\xff\x0bNETSCAPE2.0\x03\x01";
    const size_t blockSize = sizeof kBlock - 1;
    if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF", 3) != 0)
        return -1;
    for (size_t at = 6; at + blockSize + 2 <= bytes.size(); ++at)
        if (std::memcmp(&bytes[at], kBlock, blockSize) == 0) {
            const int repeats = bytes[at + blockSize] | bytes[at + blockSize + 1] << 8;
            return repeats == 0 ? 0 : repeats + 1;
        }
    return 1;
}

} // namespace

int animationPlays(const std::string& path, const char* format) {
    const bool apng = std::strcmp(format, "apng") == 0, gif = std::strcmp(format, "gif") == 0;
    if (!apng && !gif)
        return -1;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    // Both say it in the file's first blocks, before the first picture.
    std::vector<uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return apng ? apngPlays(bytes) : gifPlays(bytes);
}

bool setAnimationPlays(AVFormatContext& output, int plays) {
    if (plays < 0 || output.priv_data == nullptr)
        return false;
    if (std::strcmp(output.oformat->name, "apng") == 0)
        return av_opt_set_int(output.priv_data, "plays", plays, 0) >= 0;
    if (std::strcmp(output.oformat->name, "gif") == 0)
        return av_opt_set_int(output.priv_data, "loop", plays == 0 ? 0 : plays == 1 ? -1 : plays - 1, 0) >= 0;
    return false;
}
