/*
 * Turns the bytes of a picture file into a DibFrame and a DibFrame back into file bytes, by way of
 * packed 3-byte pixels with the top row first. decodePicture checks the file's structure, then the
 * size its header states, then what stb reports, and only then has the pixels decoded.
 * encodePicture returns the finished bytes and leaves the writing to its caller, who can get the
 * format from pictureFormatForPath. Bad input ends in a HostFailure that names the picture.
 */
#include "host/vfhost/image_io.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/output_file.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/picture_check.h"
#include "host/vfhost/whole_file.h"

#define STBI_NO_STDIO
#include "stb_image.h"
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace {

// The stb writers hand over the file in pieces, in order; `context` is the vector that gathers
// them.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The decoder takes pictures of less than 1 GiB of 3-byte pixels.
constexpr int64_t kMaxDecodedBytes = int64_t{1} << 30;

void checkPictureSize(int64_t width, int64_t height, const std::string& name) {
    // The sides are bounded while still 64 bits wide, before they are narrowed for checkDibSize: a
    // stated width of 4294967297 would otherwise become 1.
    if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide)
        fail(name + ": a picture of " + std::to_string(width) + "x" + std::to_string(height) +
             " pixels is not supported (each side 1.." + std::to_string(kMaxFrameSide) + ")");
    checkDibSize(static_cast<int32_t>(width), static_cast<int32_t>(height), name);
    // 357913941 pixels take 1073741823 bytes, one below the limit; one pixel more takes 1073741826
    // and is refused.
    if (width * height * 3 >= kMaxDecodedBytes)
        fail(name + ": a picture of " + std::to_string(width) + "x" + std::to_string(height) +
             " pixels is too large to decode (pictures are read up to 1 GiB of pixels, 357913941 of them)");
}

} // namespace

PictureFormat pictureFormatForPath(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".png")
        return PictureFormat::Png;
    if (ext == ".bmp")
        return PictureFormat::Bmp;
    if (ext == ".jpg" || ext == ".jpeg")
        return PictureFormat::Jpeg;
    fail(path + ": unknown picture type \"" + ext + "\" (use .png, .bmp, .jpg or .jpeg)");
}

DibFrame decodePicture(const std::vector<uint8_t>& file, const std::string& name) {
    if (file.empty())
        fail(name + ": the file is empty");
    const int size = static_cast<int>(file.size());
    // The structure first: the decoder must never see a file that ends early
    // or whose tables it would overrun before refusing them.
    const std::string missing = missingPartOfPicture(file.data(), file.size());
    if (!missing.empty())
        fail(name + ": the picture is damaged or truncated: " + missing);
    int64_t statedWidth = 0, statedHeight = 0;
    // Where no size can be had from the header this is no failure yet: stbi_info_from_memory below
    // decides whether the file can be read.
    if (pictureSizeFromHeader(file.data(), file.size(), statedWidth, statedHeight))
        checkPictureSize(statedWidth, statedHeight, name);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(file.data(), size, &width, &height, &channels))
        fail(name + ": not a picture that can be read (" + stbi_failure_reason() + "; BMP, PNG and JPEG are)");
    checkDibSize(width, height, name);
    // The decoder's own buffers are gone before the frame is made, so that
    // the largest pictures fit a 32-bit process.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(file.data(), size, &width, &height, &channels, 3), stbi_image_free);
    if (!pixels) {
        const std::string reason = stbi_failure_reason();
        // stb gives its reason only as text. This one means that an allocation failed, so the
        // message speaks of the size and does not call the file damaged.
        if (reason == "outofmem")
            failTooLargeForMemory(name, width, height);
        fail(name + ": the picture is damaged or truncated (" + reason + ")");
    }
    DibFrame frame = newDibFrame(width, height, name);
    fillDibFromTopDown(frame, pixels.get(), true);
    return frame;
}

DibFrame loadPicture(const std::string& path) {
    return decodePicture(readWholeFile(path), path);
}

std::vector<uint8_t> encodePicture(const DibFrame& frame, PictureFormat format) {
    // The cast comes first so that the whole product is computed as size_t; 1920x1080 takes
    // 6,220,800 bytes.
    std::vector<uint8_t> rgb(static_cast<size_t>(frame.width()) * frame.height() * 3);
    copyDibToTopDown(frame, rgb.data(), true);
    std::vector<uint8_t> file;
    const int w = frame.width(), h = frame.height();
    int ok = 0;
    switch (format) {
    case PictureFormat::Png:
        // The stride is w * 3 because the rows are packed without padding; a width of 640 gives
        // 1920.
        ok = stbi_write_png_to_func(appendBytes, &file, w, h, 3, rgb.data(), w * 3);
        break;
    case PictureFormat::Bmp:
        ok = stbi_write_bmp_to_func(appendBytes, &file, w, h, 3, rgb.data());
        break;
    case PictureFormat::Jpeg:
        ok = stbi_write_jpg_to_func(appendBytes, &file, w, h, 3, rgb.data(), 95);
        break;
    }
    if (!ok)
        throw std::bad_alloc(); // stb fails only when it runs out of memory
    return file;
}
