// The shape read from a PNG file's header is the one FFmpeg's decoder gives
// for the same file, for pictures of every kind FFmpeg's encoder writes and
// for a transparent colour (tRNS) added to one; what is not a whole PNG
// header gives no shape, and nothing but a regular file is read.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/crc.h>
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/input/png_header.h"
#include "linux/huevideo/job/av_handles.h"

namespace {

// A picture of `format`, with every byte of it different from its
// neighbours' so that no palette or prediction makes it trivial.
std::vector<uint8_t> encodedPng(AVPixelFormat format, int width, int height) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    CodecHandle encoder(avcodec_alloc_context3(codec));
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = format;
    encoder->time_base = AVRational{1, 25};
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return {};
    FrameHandle frame = newFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    for (int plane = 0; plane < 4 && frame->buf[plane] != nullptr; ++plane)
        for (size_t i = 0; i < frame->buf[plane]->size; ++i)
            frame->buf[plane]->data[i] = uint8_t(i * 37 + plane * 11);
    PacketHandle packet = newPacket();
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0 || avcodec_send_frame(encoder.get(), nullptr) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return {};
    return std::vector<uint8_t>(packet->data, packet->data + packet->size);
}

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    bool alpha = false;
};

Decoded decodedByFfmpeg(const std::vector<uint8_t>& png) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    CodecHandle decoder(avcodec_alloc_context3(codec));
    PacketHandle packet = newPacket();
    FrameHandle frame = newFrame();
    Decoded d;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0 || av_new_packet(packet.get(), int(png.size())) < 0)
        return d;
    std::memcpy(packet->data, png.data(), png.size());
    if (avcodec_send_packet(decoder.get(), packet.get()) < 0 || avcodec_receive_frame(decoder.get(), frame.get()) < 0)
        return d;
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    d.ok = true;
    d.width = frame->width;
    d.height = frame->height;
    d.alpha = format != nullptr && (format->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    return d;
}

void putBigEndian32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Where the first IDAT chunk of `png` starts.
size_t firstImageAt(const std::vector<uint8_t>& png) {
    size_t at = 8;
    while (at + 8 <= png.size() && std::memcmp(&png[at + 4], "IDAT", 4) != 0)
        at += 12 + (size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3]);
    return at;
}

// `png` with a chunk of `type` and `data` put before its first IDAT.
std::vector<uint8_t> withChunkBeforeImage(const std::vector<uint8_t>& png, const char* type,
                                          const std::vector<uint8_t>& data) {
    const size_t at = firstImageAt(png);
    std::vector<uint8_t> chunk(12 + data.size());
    putBigEndian32(chunk.data(), uint32_t(data.size()));
    std::memcpy(&chunk[4], type, 4);
    std::memcpy(&chunk[8], data.data(), data.size());
    const uint32_t crc =
        av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), UINT32_MAX, &chunk[4], 4 + data.size()) ^ UINT32_MAX;
    putBigEndian32(&chunk[8 + data.size()], crc);
    std::vector<uint8_t> out(png.begin(), png.begin() + long(at));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + long(at), png.end());
    return out;
}

void expectShapeAsDecoded(const std::vector<uint8_t>& png, const std::string& what) {
    ASSERT_FALSE(png.empty()) << what << ": FFmpeg wrote no PNG";
    const Decoded decoded = decodedByFfmpeg(png);
    ASSERT_TRUE(decoded.ok) << what << ": FFmpeg cannot decode it";
    PngShape shape;
    ASSERT_TRUE(pngShapeOf(png.data(), png.size(), shape)) << what;
    EXPECT_EQ(shape.width, decoded.width) << what;
    EXPECT_EQ(shape.height, decoded.height) << what;
    EXPECT_EQ(shape.alpha, decoded.alpha) << what;
}

TEST(PngHeader, ShapeIsTheDecodersForEveryKindOfPicture) {
    const AVPixelFormat formats[] = {AV_PIX_FMT_RGB24,    AV_PIX_FMT_RGBA,     AV_PIX_FMT_GRAY8,
                                     AV_PIX_FMT_YA8,      AV_PIX_FMT_PAL8,     AV_PIX_FMT_RGB48BE,
                                     AV_PIX_FMT_RGBA64BE, AV_PIX_FMT_GRAY16BE, AV_PIX_FMT_MONOBLACK};
    for (AVPixelFormat format : formats)
        expectShapeAsDecoded(encodedPng(format, 37, 11), av_get_pix_fmt_name(format));
}

TEST(PngHeader, TransparentColourGivesAlphaAsTheDecoderDoes) {
    // tRNS of a grey picture: one 16-bit level; of an RGB one: three.
    expectShapeAsDecoded(withChunkBeforeImage(encodedPng(AV_PIX_FMT_GRAY8, 9, 6), "tRNS", {0, 37}), "grey, tRNS");
    expectShapeAsDecoded(withChunkBeforeImage(encodedPng(AV_PIX_FMT_RGB24, 9, 6), "tRNS", {0, 37, 0, 74, 0, 111}),
                         "rgb24, tRNS");
    // Other chunks before the image data are stepped over.
    std::vector<uint8_t> comment = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    comment.resize(3000, 'x');
    expectShapeAsDecoded(withChunkBeforeImage(encodedPng(AV_PIX_FMT_RGB24, 9, 6), "tEXt", comment),
                         "rgb24 after a long text");
}

TEST(PngHeader, NoShapeWithoutAWholeHeader) {
    const std::vector<uint8_t> png = encodedPng(AV_PIX_FMT_RGB24, 9, 6);
    ASSERT_FALSE(png.empty());
    const size_t firstImage = firstImageAt(png);
    PngShape shape;
    // Cut anywhere before the first image data's chunk header is whole.
    for (size_t size : {size_t(0), size_t(7), size_t(8), size_t(20), size_t(32), firstImage, firstImage + 7})
        EXPECT_FALSE(pngShapeOf(png.data(), size, shape)) << "cut at " << size;
    EXPECT_TRUE(pngShapeOf(png.data(), firstImage + 8, shape));

    struct Spoiled {
        size_t at;
        uint8_t value;
        const char* what;
    };
    const Spoiled spoiled[] = {
        {0, 0x88, "signature"},         {11, 14, "IHDR length"},  {12, 'i', "IHDR type"},
        {16, 0, "width 0 (high byte)"}, {25, 5, "colour type 5"}, {25, 7, "colour type 7"},
    };
    for (const Spoiled& s : spoiled) {
        std::vector<uint8_t> bad = png;
        if (s.at == 16) {
            std::memset(&bad[16], 0, 4);
        } else {
            bad[s.at] = s.value;
        }
        EXPECT_FALSE(pngShapeOf(bad.data(), bad.size(), shape)) << s.what;
    }
    const std::vector<uint8_t> huge = [&] {
        std::vector<uint8_t> big = png;
        putBigEndian32(&big[16], 70000);
        return big;
    }();
    EXPECT_FALSE(pngShapeOf(huge.data(), huge.size(), shape)) << "a side past 65535 is left to the decoder";
}

TEST(PngHeader, ReadsRegularFilesOnly) {
    const std::vector<uint8_t> png = encodedPng(AV_PIX_FMT_RGBA, 13, 7);
    ASSERT_FALSE(png.empty());
    char folder[] = "/tmp/png_header_test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/a.png", fifo = std::string(folder) + "/pipe.png";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(png.data(), 1, png.size(), out);
    std::fclose(out);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    PngShape shape;
    EXPECT_TRUE(readPngShape(file, shape));
    EXPECT_EQ(shape.width, 13);
    EXPECT_EQ(shape.height, 7);
    EXPECT_TRUE(shape.alpha);
    // A named pipe with a writer waiting: nothing of it is taken.
    const int writer = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, png.data(), png.size()), ssize_t(png.size()));
    EXPECT_FALSE(readPngShape(fifo, shape));
    std::vector<uint8_t> left(png.size() + 1);
    EXPECT_EQ(read(writer, left.data(), left.size()), ssize_t(png.size())) << "the pipe's bytes were read";
    close(writer);
    EXPECT_FALSE(readPngShape(std::string(folder) + "/none.png", shape));
    EXPECT_FALSE(readPngShape(folder, shape)) << "a folder";
    unlink(file.c_str());
    unlink(fifo.c_str());
    rmdir(folder);
}

} // namespace
