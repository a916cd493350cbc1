// The host program renders through the real hue.vft: pictures at a key's time
// and between keys, raw streams, the demonstration film and the descriptor's
// texts, each held against the pixel model.
#include <gtest/gtest.h>

#include <cstring>

#include "core/filter/row_filter.h"
#include "core/keys/interpolate.h"
#include "host/vfhost/image_io.h"
#include "host_process.h"
#include "option_of.h"

namespace {

// Runs the host program on small noise pictures and compares what comes back, pixel for pixel,
// with pictures worked out in the test process. `colourful` makes a repeatable source, `modelOf`
// puts it through the scalar row filter, and `between` gives the options expected at a time
// between two keys. Each render test writes its input to a scratch directory, starts the host,
// stops unless the exit code is 0, and only then hands the results to `firstDifference`. The last
// test checks the text of the info command instead.
DibFrame colourful(int32_t width, int32_t height) {
    DibFrame frame = newDibFrame(width, height, "colourful");
    uint32_t x = 12345;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = frame.rowFromTop(y);
        for (int32_t i = 0; i < width * 3; ++i) {
            // The multiplication wraps modulo 2^32, so the sequence is the same on every run. The
            // byte is taken from the top because the low bits of such a generator repeat after a
            // short period.
            x = x * 1664525u + 1013904223u;
            row[i] = static_cast<uint8_t>(x >> 24);
        }
    }
    return frame;
}

// The options between two keys, from the model's interpolation.
HueOption between(uint32_t time, uint32_t t0, HueOption o0, uint32_t t1, HueOption o1) {
    // The keys point at the by-value parameters, which live until this function returns.
    const Key from{t0, &o0}, to{t1, &o1};
    HueOption out = {};
    EXPECT_EQ(interpolateOption(time, from, to, out), 1);
    return out;
}

// Computes the expected picture in the test process, row by row from the top. The output frame
// gets the source's size, so `firstDifference` can also catch a host that changes the dimensions.
DibFrame modelOf(const DibFrame& source, const HueOption& option) {
    DibFrame out = newDibFrame(source.width(), source.height(), "model");
    for (int32_t y = 0; y < source.height(); ++y)
        filterRowScalar(source.rowFromTop(y), out.rowFromTop(y), source.width(), 3, pixelShiftFromOption(option),
                        ChannelOrder::Bgr);
    return out;
}

// The first pixel that differs, or "" when the pictures are the same.
std::string firstDifference(const DibFrame& expected, const DibFrame& got) {
    // The sizes are compared first because the loop below indexes both pictures with the expected
    // width and height.
    if (expected.width() != got.width() || expected.height() != got.height())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height());
    // Only the three bytes of each pixel are compared, so row padding may differ without failing a
    // test.
    for (int32_t y = 0; y < expected.height(); ++y)
        for (int32_t x = 0; x < expected.width(); ++x)
            if (std::memcmp(expected.rowFromTop(y) + 3 * x, got.rowFromTop(y) + 3 * x, 3) != 0)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return std::string();
}

// Every frame of a raw film of `source`, `frames` long (its size checked
// first), as the default options (-10, -10 at its first frame, 10, 10 at its
// last) render it.
void expectFilmOfTheDefaultOptions(const std::vector<uint8_t>& film, const DibFrame& source, uint32_t frames) {
    // The cast comes first so that the whole product is computed as size_t. Frames in a raw film
    // follow each other without row padding.
    const size_t frameBytes = static_cast<size_t>(source.width()) * source.height() * 3;
    // Needs at least two frames, since the second key stands at frames - 1 and must not fall on
    // the first. The film must hold frames * frameBytes bytes, which is why callers assert its
    // size beforehand.
    for (uint32_t t = 0; t < frames; ++t) {
        DibFrame got = newDibFrame(source.width(), source.height(), "film");
        fillDibFromTopDown(got, film.data() + t * frameBytes, false);
        const HueOption option = between(t, 0, optionOf(-10, -10), frames - 1, optionOf(10, 10));
        EXPECT_EQ(firstDifference(modelOf(source, option), got), "") << "film frame " << t;
    }
}

TEST(HostRender, PicturesAtKeysAndBetweenThem) {
    ScratchDir dir;
    const DibFrame source = colourful(37, 23); // rows padded by 1 byte in the host's frames
    writeFile(dir.path("in.png"), encodePicture(source, PictureFormat::Png));
    const HueOption k0 = optionOf(-10, -10), k10 = optionOf(120, 40), k20 = optionOf(-90, -60);
    struct Case {
        uint32_t time;
        HueOption option;
    } cases[] = {
        {0, k0},
        {10, k10},                           // at a key: its options
        {4, between(4, 0, k0, 10, k10)},     // between keys: interpolated
        {17, between(17, 10, k10, 20, k20)}, // falling
        {20, k20},                           // the last key
        {31, k20},                           // after it the last key holds
    };
    // With 32 frames the clip covers times 0 to 31, so the case at 31 is its last frame and lies
    // well past the last key at 20.
    std::vector<std::string> args = {"render", "hue.vft", "--keys", "0:-10,-10 10:120,40 20:-90,-60", "--frames", "32"};
    for (const Case& c : cases) {
        // Each picture takes three arguments: time, input and output. The output name is built
        // from the time, so two cases with the same time would overwrite each other's file.
        args.insert(args.end(), {"--picture", std::to_string(c.time), dir.path("in.png"),
                                 dir.path("at" + std::to_string(c.time) + ".png")});
    }
    // One run renders all six pictures, so options left over from one time would show up in the
    // next picture.
    const HostRun run = runHost(args);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // A successful run must also leave the error stream empty.
    EXPECT_EQ(run.err, "");
    for (const Case& c : cases) {
        const DibFrame got = loadPicture(dir.path("at" + std::to_string(c.time) + ".png"));
        EXPECT_EQ(firstDifference(modelOf(source, c.option), got), "")
            << "time " << c.time << " options " << c.option.hueShift << ", " << c.option.saturationShift;
    }
}

TEST(HostRender, WithoutKeysTheFiltersNewSequenceSpansTheClip) {
    ScratchDir dir;
    const DibFrame source = colourful(16, 9);
    writeFile(dir.path("in.bmp"), encodePicture(source, PictureFormat::Bmp));
    // A second picture of another shape, taller than the first, in the same run.
    const DibFrame tall = colourful(5, 31);
    // JPEG is lossy, so the model's source is the picture decoded from the file and not `tall`
    // itself.
    writeFile(dir.path("tall.jpg"), encodePicture(tall, PictureFormat::Jpeg));
    const DibFrame tallSource = loadPicture(dir.path("tall.jpg"));
    // Both outputs are in lossless formats, so they can be compared exactly. Time 4 is 4/9 of the
    // way from -10 to 10, which is -1.11, and the expected option is the whole number -1.
    const HostRun run = runHost({"render", "hue.vft", "--frames", "10", "--picture", "4", dir.path("in.bmp"),
                                 dir.path("out.bmp"), "--picture", "9", dir.path("tall.jpg"), dir.path("end.png")});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // The module's new keys: -10,-10 at frame 0 and 10,10 at frame 9; frame 4 gets -1,-1.
    EXPECT_EQ(firstDifference(modelOf(source, optionOf(-1, -1)), loadPicture(dir.path("out.bmp"))), "");
    EXPECT_EQ(firstDifference(modelOf(tallSource, optionOf(10, 10)), loadPicture(dir.path("end.png"))), "");
}

TEST(HostRender, RawStreamFrameByFrame) {
    ScratchDir dir;
    const int32_t width = 10, height = 6, frames = 7;
    std::vector<uint8_t> stream;
    std::vector<DibFrame> sources;
    for (int k = 0; k < frames; ++k) {
        sources.push_back(colourful(width, height));
        // Turning the buffer by 3 * k bytes makes each frame different from the others, so a frame
        // that is repeated, dropped or out of order is noticed.
        std::rotate(sources.back().bits.begin(), sources.back().bits.begin() + 3 * k, sources.back().bits.end());
        // The stream is packed: a 10-pixel row takes 30 bytes, a frame 180 and the seven frames
        // 1260.
        std::vector<uint8_t> packed(size_t(width) * height * 3);
        copyDibToTopDown(sources.back(), packed.data(), false);
        stream.insert(stream.end(), packed.begin(), packed.end());
    }
    writeFile(dir.path("in.bgr"), stream);
    // The dashes stand for standard input and output; runHost feeds in.bgr to the first and
    // collects the second in `run.out`.
    const HostRun run =
        runHost({"render", "hue.vft", "--keys", "1:30,-20 5:-60,80", "--raw", "10x6", "-", "-"}, dir.path("in.bgr"));
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // The frames are read from `run.out` by offset below, so its length must be right first. A
    // newline translation of pixel bytes equal to 0x0A would also change this length.
    ASSERT_EQ(run.out.size(), stream.size());
    const HueOption k1 = optionOf(30, -20), k5 = optionOf(-60, 80);
    for (int k = 0; k < frames; ++k) {
        // Frame 0 lies before the first key and takes its options, frame 6 lies after the last key
        // and takes that one's, and frames 2 to 4 are interpolated; frame 3 is half way.
        const HueOption option = k <= 1 ? k1 : k >= 5 ? k5 : between(k, 1, k1, 5, k5);
        DibFrame got = newDibFrame(width, height, "got");
        fillDibFromTopDown(got, reinterpret_cast<const uint8_t*>(run.out.data()) + k * width * height * 3, false);
        EXPECT_EQ(firstDifference(modelOf(sources[k], option), got), "") << "frame " << k;
    }
}

TEST(HostRender, DemonstrationFilmOfTheModulesOwnKeys) {
    ScratchDir dir;
    const DibFrame source = colourful(12, 5);
    writeFile(dir.path("in.png"), encodePicture(source, PictureFormat::Png));
    // Neither keys nor a length are given, so the film's length comes from the module's own
    // sequence.
    const HostRun raw = runHost({"film", "hue.vft", dir.path("in.png"), dir.path("film.bgr")});
    ASSERT_EQ(raw.exitCode, 0u) << raw.err;
    const std::vector<uint8_t> film = readFile(dir.path("film.bgr"));
    const size_t frameBytes = 12 * 5 * 3;
    ASSERT_EQ(film.size(), 10 * frameBytes) << "the lent sequence runs from time 0 to 9";
    expectFilmOfTheDefaultOptions(film, source, 10);
    // Keys at 0 and 4 give a film of five frames, times 0 to 4.
    const HostRun avi = runHost(
        {"film", "hue.vft", dir.path("in.png"), dir.path("film.avi"), "--keys", "0:0,0 4:90,50", "--fps", "25"});
    ASSERT_EQ(avi.exitCode, 0u) << avi.err;
    const std::vector<uint8_t> video = readFile(dir.path("film.avi"));
    ASSERT_GT(video.size(), 5 * (16 * 5)) << "five frames of 12x5, rows padded to 16 bytes";
    EXPECT_EQ(std::string(video.begin(), video.begin() + 4), "RIFF");
    // A RIFF file has its size in bytes 4 to 7, which are passed over here, and its form type in
    // bytes 8 to 11.
    EXPECT_EQ(std::string(video.begin() + 8, video.begin() + 12), "AVI ");
}

TEST(HostRender, FilmOfAGivenLengthRunsOverTheFiltersNewKeys) {
    ScratchDir dir;
    const DibFrame source = colourful(7, 3);
    writeFile(dir.path("in.png"), encodePicture(source, PictureFormat::Png));
    // Four frames put the two default keys at times 0 and 3, so frames 1 and 2 are the
    // interpolated ones.
    const HostRun run = runHost({"film", "hue.vft", dir.path("in.png"), dir.path("film.bgr"), "--frames", "4"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<uint8_t> film = readFile(dir.path("film.bgr"));
    // A 7-pixel row is 21 bytes in the raw film, without padding, so a frame is 63 bytes and the
    // film 252.
    const size_t frameBytes = 7 * 3 * 3;
    ASSERT_EQ(film.size(), 4 * frameBytes) << "keys at the first and the last of four frames";
    expectFilmOfTheDefaultOptions(film, source, 4);
}

TEST(HostInfo, ShowsTheDescriptorInUtf8) {
    // The expected bytes are written as escapes, so the comparison does not depend on the encoding
    // of this source file.
    const std::string hueAndSaturation = "\xE8\x89\xB2\xE7\x9B\xB8\xE5\x92\x8C\xE9\xA3\xBD\xE5\x92\x8C\xE5\xBA\xA6";
    const std::string darkroom = "\xE6\x9A\x97\xE6\x88\xBF";
    const HostRun run = runHost({"info", "hue.vft"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string lines[] = {
        "hue.vft: 1 filter\n",
        "  ident:           Korvo kvHU\n",
        "  name:            " + hueAndSaturation + "&\n",
        "  menu name:       " + hueAndSaturation + "(&U)\n",
        "  group:           " + darkroom + "\n",
        "  group menu name: " + darkroom + "&D\n",
        "  version:         0x00040000\n",
        "  option size:     28\n",
        "  host code:       13\n",
    };
    // Each line is searched for on its own: its end is fixed by the newline, but the order of the
    // lines and extra lines between them are not checked.
    for (const std::string& line : lines)
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in:\n" << run.out;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "lines end in a bare newline";
}

} // namespace
