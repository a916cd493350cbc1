// The host program's picture input, from any file bytes: the check for a
// truncated file, then the decoding steps of decodePicture (stb with the
// host's own configuration, src/picture_codecs), then the
// copy into the filter's frame. A file is refused with one line, or it gives
// a frame of exactly the size the decoder reported; nothing is read past the
// file or past the decoder's pixels.
//
// decodePicture itself sits beside the host's Windows file reading; this
// target takes its steps in the same order on the same functions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/vfhost/dib_frame.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/picture_check.h"

#define STBI_NO_STDIO
#include "stb_image.h"

#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#include <sanitizer/msan_interface.h>
#define HUE_MEMORY_SANITIZER 1
#endif
#endif

namespace {

// The memory sanitizer's build runs with the system's C++ library, which it
// does not instrument, so the bytes of a message put together there may read
// as never written. A message is text the checks made; what that build looks
// for is the decoders' memory, and every pixel is still checked.
void markWritten(const std::string& text) {
#ifdef HUE_MEMORY_SANITIZER
    __msan_unpoison(text.data(), text.size());
#else
    (void)text;
#endif
}

[[noreturn]] void fail(const char* what, int width, int height) {
    std::fprintf(stderr, "picture: %s (%dx%d)\n", what, width, height);
    std::abort();
}

// Pictures up to this many pixels are decoded; larger ones only go through
// the checks before decoding, to keep each input fast.
constexpr int64_t kDecodedPixels = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file as the host holds it: a heap block of exactly its bytes.
    const std::vector<uint8_t> file(data, data + size);
    const std::string missing = missingPartOfPicture(file.data(), file.size());
    markWritten(missing);
    if (missing.find('\n') != std::string::npos)
        fail("the truncation message is not one line", 0, 0);
    if (file.empty() || !missing.empty())
        return 0;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels))
        return 0;
    if (int64_t(width) * height > kDecodedPixels)
        return 0;
    DibFrame frame;
    try {
        frame = newDibFrame(width, height, "picture");
    } catch (const HostFailure&) {
        return 0;
    }
    int decodedWidth = 0, decodedHeight = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &decodedWidth, &decodedHeight, &channels, 3),
        stbi_image_free);
    if (!pixels)
        return 0;
    // The frame was made for the size the header gave; the pixels must be that size.
    if (decodedWidth != width || decodedHeight != height)
        fail("the decoded size differs from the size the header gave", width, height);
    fillDibFromTopDown(frame, pixels.get(), true);
    // Each row's padding stays zero.
    const size_t rowBytes = size_t(width) * 3;
    for (int32_t y = 0; y < height; ++y)
        for (size_t i = rowBytes; i < size_t(frame.stride); ++i)
            if (frame.rowFromTop(y)[i] != 0)
                fail("a row's padding was written", width, height);
    return 0;
}
