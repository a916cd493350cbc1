// Raw streams through the host program and the real hue.vft: frames at times
// of their own (--timed), 4-byte pixels (--bits 32), frames in flight on
// several workers, and streams cut short. Every frame is held against the
// pixel model at the time it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/filter/row_filter.h"
#include "core/keys/interpolate.h"
#include "host_process.h"
#include "option_of.h"

namespace {

struct RawClip {
    int32_t width, height, bytesPerPixel;
    std::vector<std::vector<uint8_t>> frames; // packed, top row first
    std::vector<uint32_t> times;

    size_t frameBytes() const { return size_t(width) * height * bytesPerPixel; }
    // The stream as the host program reads it, each frame after its time when `timed`.
    std::vector<uint8_t> stream(bool timed) const {
        std::vector<uint8_t> out;
        for (size_t k = 0; k < frames.size(); ++k) {
            if (timed)
                for (int b = 0; b < 4; ++b)
                    out.push_back(static_cast<uint8_t>(times[k] >> (8 * b)));
            out.insert(out.end(), frames[k].begin(), frames[k].end());
        }
        return out;
    }
};

RawClip noiseClip(int32_t width, int32_t height, int32_t bytesPerPixel, const std::vector<uint32_t>& times) {
    RawClip clip{width, height, bytesPerPixel, {}, times};
    uint32_t x = 2024u + width * 7u + bytesPerPixel;
    for (size_t k = 0; k < times.size(); ++k) {
        std::vector<uint8_t> frame(clip.frameBytes());
        for (uint8_t& byte : frame) {
            x = x * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(x >> 24);
        }
        clip.frames.push_back(frame);
    }
    return clip;
}

std::vector<uint32_t> timesFrom0(uint32_t count) {
    std::vector<uint32_t> times(count);
    for (uint32_t k = 0; k < count; ++k)
        times[k] = k;
    return times;
}

// The keys every test here renders with, and the options they give at a
// time: the first key's before it, interpolated between, the last's after.
const char* const kKeys = "2:-60,20 10:120,-40";
HueOption optionAt(uint32_t time) {
    HueOption first = optionOf(-60, 20), last = optionOf(120, -40);
    if (time <= 2)
        return first;
    if (time >= 10)
        return last;
    const Key from{2, &first}, to{10, &last};
    HueOption out = {};
    EXPECT_EQ(interpolateOption(time, from, to, out), 1);
    return out;
}

// Where the output differs from the model of every frame at its time, or "".
std::string firstDifference(const RawClip& clip, const std::string& out) {
    if (out.size() != clip.frames.size() * clip.frameBytes())
        return "output of " + std::to_string(out.size()) + " bytes, not " +
               std::to_string(clip.frames.size() * clip.frameBytes());
    const size_t rowBytes = size_t(clip.width) * clip.bytesPerPixel;
    std::vector<uint8_t> expected(rowBytes);
    for (size_t k = 0; k < clip.frames.size(); ++k) {
        const PixelShift shift = pixelShiftFromOption(optionAt(clip.times[k]));
        for (int32_t y = 0; y < clip.height; ++y) {
            const uint8_t* in = clip.frames[k].data() + y * rowBytes;
            const char* got = out.data() + k * clip.frameBytes() + y * rowBytes;
            filterRowScalar(in, expected.data(), clip.width, clip.bytesPerPixel, shift, ChannelOrder::Bgr);
            for (size_t i = 0; i < rowBytes; ++i)
                if (static_cast<uint8_t>(got[i]) != expected[i])
                    return "frame " + std::to_string(k) + " (time " + std::to_string(clip.times[k]) + ") byte " +
                           std::to_string(i) + " of row " + std::to_string(y);
        }
    }
    return std::string();
}

std::string textOf(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> renderArgs(const RawClip& clip, bool timed, unsigned threads, const std::string& input,
                                    const std::string& output) {
    std::vector<std::string> args = {"render", "hue.vft", "--keys", kKeys, "--threads", std::to_string(threads)};
    if (clip.bytesPerPixel == 4)
        args.insert(args.end(), {"--bits", "32"});
    if (timed)
        args.push_back("--timed");
    args.insert(args.end(), {"--raw", std::to_string(clip.width) + "x" + std::to_string(clip.height), input, output});
    return args;
}

TEST(HostRawStream, TimedFramesTakeTheOptionsOfTheirOwnTimes) {
    ScratchDir dir;
    // Repeated, falling, before the first key and after the last.
    const std::vector<uint32_t> times = {5, 5, 9, 0, 17, 3, 4000000000u};
    for (int32_t bytesPerPixel : {3, 4}) {
        const RawClip clip = noiseClip(10, 4, bytesPerPixel, times); // bgr24 rows of 30 bytes: not a DIB's
        writeFile(dir.path("timed.raw"), clip.stream(true));
        for (const std::string& input : {dir.path("timed.raw"), std::string("-")}) {
            const HostRun run = runHost(renderArgs(clip, true, 3, input, "-"), dir.path("timed.raw"));
            ASSERT_EQ(run.exitCode, 0u) << run.err;
            EXPECT_EQ(firstDifference(clip, run.out), "") << bytesPerPixel << " bytes a pixel from " << input;
        }
    }
}

TEST(HostRawStream, TheFourthByteOfEveryPixelIsCarriedUnchanged) {
    ScratchDir dir;
    RawClip clip = noiseClip(6, 3, 4, timesFrom0(4));
    const uint8_t alphas[] = {0, 255, 128, 1};
    for (size_t k = 0; k < clip.frames.size(); ++k) // whole frames opaque, clear and between
        for (size_t i = 3; i < clip.frameBytes(); i += 4)
            clip.frames[k][i] = alphas[k];
    writeFile(dir.path("bgra.raw"), clip.stream(false));
    const HostRun run = runHost(renderArgs(clip, false, 2, dir.path("bgra.raw"), "-"));
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    ASSERT_EQ(run.out.size(), clip.frames.size() * clip.frameBytes());
    for (size_t k = 0; k < clip.frames.size(); ++k)
        for (size_t i = 3; i < clip.frameBytes(); i += 4)
            ASSERT_EQ(static_cast<uint8_t>(run.out[k * clip.frameBytes() + i]), alphas[k]) << "frame " << k;
    EXPECT_EQ(firstDifference(clip, run.out), "");
}

// Mapped files and streams, one worker and several: the same bytes, and the
// model's.
TEST(HostRawStream, EveryRouteAndThreadCountGivesTheSameFrames) {
    ScratchDir dir;
    struct Shape {
        int32_t width, bytesPerPixel;
    } shapes[] = {{16, 3}, {10, 3}, {7, 4}}; // rows a DIB's, padded, and 4-byte pixels
    for (const Shape& shape : shapes) {
        const RawClip clip = noiseClip(shape.width, 5, shape.bytesPerPixel, timesFrom0(23));
        const std::string in = dir.path("in.raw");
        writeFile(in, clip.stream(false));
        for (unsigned threads : {1u, 4u}) {
            const std::string what = std::to_string(shape.width) + " pixels of " + std::to_string(shape.bytesPerPixel) +
                                     " bytes, " + std::to_string(threads) + " threads, ";
            const std::string mapped = dir.path("mapped.raw"), streamed = dir.path("streamed.raw");
            const HostRun fileToFile = runHost(renderArgs(clip, false, threads, in, mapped));
            const HostRun fileToStdout = runHost(renderArgs(clip, false, threads, in, "-"));
            const HostRun stdinToFile = runHost(renderArgs(clip, false, threads, "-", streamed), in);
            const HostRun stdinToStdout = runHost(renderArgs(clip, false, threads, "-", "-"), in);
            for (const HostRun* run : {&fileToFile, &fileToStdout, &stdinToFile, &stdinToStdout})
                ASSERT_EQ(run->exitCode, 0u) << what << run->err;
            EXPECT_EQ(firstDifference(clip, textOf(readFile(mapped))), "") << what << "file to file";
            EXPECT_EQ(firstDifference(clip, fileToStdout.out), "") << what << "file to standard output";
            EXPECT_EQ(firstDifference(clip, textOf(readFile(streamed))), "") << what << "standard input to file";
            EXPECT_EQ(firstDifference(clip, stdinToStdout.out), "") << what << "standard input to standard output";
        }
    }
}

TEST(HostRawStream, AStreamCutInsideATimeOrAFrameFailsWithOneLine) {
    ScratchDir dir;
    const RawClip clip = noiseClip(8, 4, 4, {0, 1, 2, 3, 4, 5, 6, 7});
    const std::vector<uint8_t> timed = clip.stream(true), untimed = clip.stream(false);
    const size_t record = clip.frameBytes() + 4;
    const struct Case {
        bool timed;
        size_t keep;
        const char* says;
    } cases[] = {
        {true, 5 * record + 2, "ends 2 bytes into the time of frame 5"},
        {true, 5 * record + 4 + 100, "ends 100 bytes into frame 5"},
        {true, 4, "ends 0 bytes into frame 0"},
        {false, 6 * clip.frameBytes() + 1, "ends 1 bytes into frame 6"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t>& whole = c.timed ? timed : untimed;
        writeFile(dir.path("cut.raw"), std::vector<uint8_t>(whole.begin(), whole.begin() + c.keep));
        const std::vector<std::string> before = dir.files();
        for (const std::string& input : {dir.path("cut.raw"), std::string("-")}) {
            const std::string named = input == "-" ? "standard input" : dir.path("cut.raw");
            const HostRun run = runHost(renderArgs(clip, c.timed, 4, input, dir.path("out.raw")), dir.path("cut.raw"));
            EXPECT_NE(run.exitCode, 0u) << c.says;
            EXPECT_EQ(run.err.rfind("vfhost: " + named + ": the raw stream " + c.says, 0), 0u) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
            EXPECT_EQ(dir.files(), before) << "no output, whole or partial: " << run.err;
        }
    }
}

// A ring of frames: the clip's frames in the ring file's slots in another
// order than the stream's, the stream naming them (after their times); each
// frame filtered in its slot, and the slots named back in the stream's order.
std::vector<uint8_t> ringMessages(const RawClip& clip, const std::vector<uint32_t>& slots) {
    std::vector<uint8_t> out;
    for (size_t k = 0; k < slots.size(); ++k)
        for (uint32_t word : {clip.times[k], slots[k]})
            for (int b = 0; b < 4; ++b)
                out.push_back(static_cast<uint8_t>(word >> (8 * b)));
    return out;
}

std::vector<std::string> ringArgs(const RawClip& clip, const std::string& ring, unsigned threads) {
    std::vector<std::string> args = renderArgs(clip, true, threads, "-", "-");
    args.insert(args.end() - 4, {"--ring", ring});
    return args;
}

TEST(HostRawStream, ARingsFramesAreFilteredInTheirSlotsAndNamedBackInOrder) {
    ScratchDir dir;
    for (const int32_t width : {16, 10}) { // rows a DIB's, and padded
        const RawClip clip = noiseClip(width, 3, 3, {5, 0, 9, 3, 12, 7});
        const std::vector<uint32_t> slots = {4, 1, 5, 0, 3, 2};
        std::vector<uint8_t> ring(clip.frames.size() * clip.frameBytes());
        for (size_t k = 0; k < slots.size(); ++k)
            std::copy(clip.frames[k].begin(), clip.frames[k].end(), ring.begin() + slots[k] * clip.frameBytes());
        for (unsigned threads : {1u, 3u}) {
            writeFile(dir.path("ring"), ring);
            writeFile(dir.path("messages"), ringMessages(clip, slots));
            const HostRun run = runHost(ringArgs(clip, dir.path("ring"), threads), dir.path("messages"));
            ASSERT_EQ(run.exitCode, 0u) << run.err;
            std::string named, filtered;
            for (uint32_t slot : slots) {
                for (int b = 0; b < 4; ++b)
                    named.push_back(static_cast<char>(slot >> (8 * b)));
            }
            EXPECT_EQ(run.out, named) << "the slots, in the stream's order";
            const std::vector<uint8_t> after = readFile(dir.path("ring"));
            for (uint32_t slot : slots)
                filtered.append(after.begin() + slot * clip.frameBytes(),
                                after.begin() + (slot + 1) * clip.frameBytes());
            EXPECT_EQ(firstDifference(clip, filtered), "") << width << " pixels, " << threads << " threads";
        }
    }
}

TEST(HostRawStream, ARingThatDoesNotFitOrASlotOutsideItFailsWithOneLine) {
    ScratchDir dir;
    const RawClip clip = noiseClip(8, 2, 3, {0, 1, 2});
    const size_t frame = clip.frameBytes();
    const std::vector<uint8_t> named = ringMessages(clip, {0, 1, 2});
    const struct Case {
        size_t ringBytes;
        std::vector<uint8_t> messages;
        std::string says;
    } cases[] = {
        {3 * frame, ringMessages(clip, {0, 7, 1}), "standard input: frame 1 is in slot 7 of a ring of 3"},
        {3 * frame, std::vector<uint8_t>(named.begin(), named.begin() + 13),
         "standard input: the ring's messages end 5 bytes into the message of frame 1"},
        {3 * frame + 1, named, "the frame ring holds " + std::to_string(3 * frame + 1) + " bytes"},
        {0, named, "the frame ring holds 0 bytes"},
    };
    for (const Case& c : cases) {
        writeFile(dir.path("ring"), std::vector<uint8_t>(c.ringBytes, 7));
        writeFile(dir.path("messages"), c.messages);
        const HostRun run = runHost(ringArgs(clip, dir.path("ring"), 2), dir.path("messages"));
        EXPECT_NE(run.exitCode, 0u) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
    std::vector<std::string> toFile = ringArgs(clip, dir.path("ring"), 1);
    toFile.back() = dir.path("out.raw");
    const HostRun run = runHost(toFile, dir.path("messages"));
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_NE(run.err.find("--ring takes its messages on standard input and output"), std::string::npos) << run.err;
    EXPECT_FALSE(fileExists(dir.path("out.raw")));
}

TEST(HostRawStream, OptionsOnlyARawStreamTakesAreRefusedForPictures) {
    ScratchDir dir;
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--bits", "32"}, std::vector<std::string>{"--timed"}}) {
        std::vector<std::string> args = {"render", "hue.vft",          "--picture",
                                         "0",      dir.path("in.png"), dir.path("out.png")};
        args.insert(args.end(), extra.begin(), extra.end());
        const HostRun run = runHost(args);
        EXPECT_NE(run.exitCode, 0u) << run.err;
        EXPECT_NE(run.err.find(extra[0] + " is for --raw streams"), std::string::npos) << run.err;
    }
    const RawClip clip = noiseClip(4, 4, 3, timesFrom0(1));
    writeFile(dir.path("in.raw"), clip.stream(false));
    for (const char* bits : {"16", "24x", "8"}) {
        const HostRun run =
            runHost({"render", "hue.vft", "--bits", bits, "--raw", "4x4", dir.path("in.raw"), dir.path("o.raw")});
        EXPECT_NE(run.exitCode, 0u) << bits;
        EXPECT_NE(run.err.find("--bits \"" + std::string(bits) + "\""), std::string::npos) << run.err;
    }
    const HostRun zero = runHost({"render", "hue.vft", "--threads", "0", "--raw", "4x4", dir.path("in.raw"), "-"});
    EXPECT_NE(zero.exitCode, 0u) << zero.err;
    EXPECT_NE(zero.err.find("--threads"), std::string::npos) << zero.err;
}

} // namespace
