// Bad input to the host program: one line on standard error that names the
// input, a nonzero exit, and no output file, whole or partial.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "host/vfhost/image_io.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/progress_line.h"
#include "host_process.h"

namespace {

DibFrame picture(int32_t width, int32_t height) {
    DibFrame frame = newDibFrame(width, height, "picture");
    for (size_t i = 0; i < frame.bits.size(); ++i)
        frame.bits[i] = static_cast<uint8_t>(i * 13);
    return frame;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// Where the first segment with `marker` starts in a JPEG (at its 0xFF), from
// segment to segment after the start of image; 0 when there is none.
size_t jpegSegment(const std::vector<uint8_t>& jpeg, uint8_t marker) {
    for (size_t at = 2; at + 4 < jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]))
        if (jpeg[at] == 0xFF && jpeg[at + 1] == marker)
            return at;
    return 0;
}

class HostBadInput : public ::testing::Test {
protected:
    void SetUp() override {
        const DibFrame p = picture(40, 30);
        writeFile(dir.path("good.png"), encodePicture(p, PictureFormat::Png));
        const std::vector<uint8_t> png = encodePicture(p, PictureFormat::Png);
        const std::vector<uint8_t> jpg = encodePicture(p, PictureFormat::Jpeg);
        const std::vector<uint8_t> bmp = encodePicture(p, PictureFormat::Bmp);
        writeFile(dir.path("cut.png"), cut(png, png.size() / 2));
        writeFile(dir.path("cut.jpg"), cut(jpg, jpg.size() - 100));
        writeFile(dir.path("cut.bmp"), cut(bmp, bmp.size() - 1));
        writeFile(dir.path("words.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
        writeFile(dir.path("notes.vft"), {'M', 'Z', 'n', 'o', 't', 'e', 's'});
        // Two and a half frames of 8x4 bgr24.
        writeFile(dir.path("short.bgr"), std::vector<uint8_t>(8 * 4 * 3 * 5 / 2, 0x40));
        writeFile(dir.path("empty.bgr"), {});
        before = dir.files();
    }

    // Runs the program and checks what every refusal must look like.
    void expectRefused(const std::vector<std::string>& args, const std::string& named,
                       const std::vector<std::string>& outputs) {
        const HostRun run = runHost(args);
        std::string shown;
        for (const std::string& a : args)
            shown += a + " ";
        EXPECT_NE(run.exitCode, 0u) << shown;
        EXPECT_EQ(run.out, "") << shown;
        ASSERT_FALSE(run.err.empty()) << shown;
        EXPECT_EQ(run.err.rfind("vfhost: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_NE(run.err.find(named), std::string::npos) << "names " << named << ": " << run.err;
        for (const std::string& output : outputs)
            EXPECT_FALSE(fileExists(dir.path(output))) << output << " after " << run.err;
        std::vector<std::string> after = dir.files();
        std::sort(after.begin(), after.end());
        std::vector<std::string> expected = before;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected) << "nothing left behind: " << shown;
    }

    ScratchDir dir;
    std::vector<std::string> before;
};

TEST_F(HostBadInput, UnreadableOrTruncatedPictures) {
    for (const char* name : {"cut.png", "cut.jpg", "cut.bmp", "words.png", "missing.png"})
        expectRefused({"render", "hue.vft", "--picture", "0", dir.path(name), dir.path("out.png")}, name, {"out.png"});
    // A directory is not a picture either.
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path(""), dir.path("out.png")}, dir.path(""),
                  {"out.png"});
}

TEST_F(HostBadInput, OneBadPictureWritesNoneOfTheRun) {
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("good.png"), dir.path("first.png"), "--picture", "3",
                   dir.path("cut.png"), dir.path("second.png")},
                  "cut.png", {"first.png", "second.png"});
}

TEST_F(HostBadInput, AFailedRunKeepsTheFileItWouldReplace) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeFile(dir.path("kept.png"), old);
    before = dir.files();
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("cut.jpg"), dir.path("kept.png")}, "cut.jpg", {});
    EXPECT_EQ(readFile(dir.path("kept.png")), old);
}

TEST_F(HostBadInput, KeyListsThatDoNotParseOrAreOutOfOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"0:10", "0:10"},       {"0:10,10 x", "\"x\""}, {"0:10,10 9:1,1 4:0,0", "4:0,0"},
        {"0:500,0", "0:500,0"}, {"", "key list"},
    };
    for (const auto& c : cases) {
        expectRefused(
            {"render", "hue.vft", "--keys", c.first, "--picture", "0", dir.path("good.png"), dir.path("out.png")},
            c.second, {"out.png"});
        expectRefused(
            {"render", "hue.vft", "--keys", c.first, "--raw", "8x4", dir.path("short.bgr"), dir.path("out.bgr")},
            c.second, {"out.bgr"});
    }
}

TEST_F(HostBadInput, RawStreamsOfTheWrongSize) {
    expectRefused({"render", "hue.vft", "--raw", "8x4", dir.path("short.bgr"), dir.path("out.bgr")}, "short.bgr",
                  {"out.bgr"});
    expectRefused({"render", "hue.vft", "--raw", "8x4", dir.path("empty.bgr"), dir.path("out.bgr")}, "empty.bgr",
                  {"out.bgr"});
    for (const char* size : {"8x", "0x4", "8x4x2", "40000x4"})
        expectRefused({"render", "hue.vft", "--raw", size, dir.path("short.bgr"), dir.path("out.bgr")}, size,
                      {"out.bgr"});
}

TEST_F(HostBadInput, ModulesThatAreNotFilterModules) {
    const std::pair<std::string, std::string> cases[] = {
        {"Vft32.dll", "Vft32.dll: not a filter module"},
        {dir.path("notes.vft"), "notes.vft: not a filter module"},
        {dir.path("words.png"), "words.png: not a filter module"},
        {dir.path("nothing.vft"), "nothing.vft: no such filter module"},
    };
    for (const auto& c : cases) {
        expectRefused({"render", c.first, "--picture", "0", dir.path("good.png"), dir.path("out.png")}, c.second,
                      {"out.png"});
        expectRefused({"info", c.first}, c.second, {});
        expectRefused({"film", c.first, dir.path("good.png"), dir.path("film.avi")}, c.second, {"film.avi"});
    }
}

TEST_F(HostBadInput, OutputsTheHostCannotWrite) {
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("good.png"), dir.path("out.gif")}, "out.gif",
                  {"out.gif"});
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("good.png"), dir.path("no\\such\\dir.png")},
                  "dir.png", {});
    expectRefused({"film", "hue.vft", dir.path("good.png"), dir.path("film.gif")}, "film.gif", {"film.gif"});
    expectRefused({"film", "hue.vft", dir.path("cut.png"), dir.path("film.avi")}, "cut.png", {"film.avi"});
}

TEST_F(HostBadInput, CommandLinesThatMakeNoSense) {
    expectRefused({"paint"}, "paint", {});
    expectRefused({"render", "hue.vft"}, "render", {});
    expectRefused({"render", "hue.vft", "--picture", "soon", dir.path("good.png"), dir.path("out.png")}, "soon",
                  {"out.png"});
    expectRefused({"render", "hue.vft", "--frames", "0", "--picture", "0", dir.path("good.png"), dir.path("out.png")},
                  "--frames", {"out.png"});
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("good.png"), dir.path("out.png"), "--raw", "8x4",
                   dir.path("short.bgr"), dir.path("out.bgr")},
                  "either", {"out.png", "out.bgr"});
}

// A word with a line break in it, quoted back in a message, stays on one line.
TEST_F(HostBadInput, WordsWithLineBreaksStayOnOneLine) {
    expectRefused({"render", "hue.vft", "--raw", "64\nx48", dir.path("in.bgr"), dir.path("out.bgr")}, "\"64\\nx48\"",
                  {"out.bgr"});
    expectRefused(
        {"render", "hue.vft", "--keys", "0:1,1\r\n5:x,2", "--picture", "0", dir.path("good.png"), dir.path("out.png")},
        "\\r", {"out.png"});
}

// A JPEG whose Huffman table counts more codes than a table holds is refused
// before the decoder reads it, also behind fill bytes before its start.
TEST_F(HostBadInput, JpegWithAnOversizedHuffmanTable) {
    std::vector<uint8_t> jpeg = encodePicture(picture(16, 16), PictureFormat::Jpeg);
    const size_t table = jpegSegment(jpeg, 0xC4);
    ASSERT_NE(table, 0u);
    jpeg[table + 5] = 0xFF; // 255 codes of one bit length, then more of the next
    jpeg[table + 6] = 0xFF;
    writeFile(dir.path("huffman.jpg"), jpeg);
    jpeg.insert(jpeg.begin(), 0xFF);
    writeFile(dir.path("filled.jpg"), jpeg);
    before = dir.files();
    for (const char* name : {"huffman.jpg", "filled.jpg"})
        expectRefused({"render", "hue.vft", "--picture", "0", dir.path(name), dir.path("out.png")}, name, {"out.png"});
}

// A bottom-up BMP with a 40-byte header: `colours` palette entries, then rows
// of `bitCount`-bit pixels that all name colour `pixel`.
std::vector<uint8_t> palettedBmp(uint32_t width, uint32_t height, uint32_t bitCount, uint32_t colours, unsigned pixel,
                                 uint32_t compression = 0) {
    const uint32_t offset = 14 + 40 + 4 * colours;
    const uint32_t stride = (width * bitCount + 31) / 32 * 4;
    std::vector<uint8_t> file(offset + stride * height, 0);
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(value >> 8 * i);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    file[26] = 1;
    file[28] = static_cast<uint8_t>(bitCount);
    put32(30, compression);
    put32(46, colours);
    for (uint32_t c = 0; c < colours; ++c)
        put32(54 + 4 * c, 0x102030u * (c + 1));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t bit = x * bitCount;
            file[offset + stride * y + bit / 8] |= static_cast<uint8_t>(pixel << (8 - bitCount - bit % 8));
        }
    return file;
}

// The decoder keeps a BMP's palette in a table it fills only as far as the
// file's palette goes: a pixel that names a colour past it is refused, and a
// file the decoder reads as uncompressed (a compression it reads as negative,
// too) must hold all its rows. A palette shorter than its pixel size allows
// is fine while the pixels stay in it.
TEST_F(HostBadInput, BmpPixelsPastTheirPalette) {
    writeFile(dir.path("two colours.bmp"), palettedBmp(5, 3, 8, 2, 1));
    writeFile(dir.path("past 8.bmp"), palettedBmp(5, 3, 8, 2, 2));
    writeFile(dir.path("past 4.bmp"), palettedBmp(5, 3, 4, 3, 15));
    writeFile(dir.path("past 1.bmp"), palettedBmp(9, 2, 1, 1, 1));
    writeFile(dir.path("no palette.bmp"), palettedBmp(5, 3, 8, 0, 0));
    writeFile(dir.path("negative.bmp"), cut(palettedBmp(5, 3, 8, 2, 1, 0xFFFFFFFF), 70));
    before = dir.files();
    const HostRun fine =
        runHost({"render", "hue.vft", "--picture", "0", dir.path("two colours.bmp"), dir.path("out.png")});
    EXPECT_EQ(fine.exitCode, 0u) << fine.err;
    EXPECT_TRUE(fileExists(dir.path("out.png")));
    DeleteFileW(wideFromUtf8(dir.path("out.png")).c_str());
    const std::pair<const char*, const char*> refused[] = {
        {"past 8.bmp", "pixel 0 of row 0 names colour 2, past the 2 colours the decoder reads of its palette"},
        {"past 4.bmp", "pixel 0 of row 0 names colour 15, past the 3 colours"},
        {"past 1.bmp", "pixel 0 of row 0 names colour 1, past the 1 colour the"},
        {"no palette.bmp", "the decoder finds no palette of 1 to 256 colours"},
        {"negative.bmp", "the file holds 70 of the 86 bytes it needs"},
    };
    for (const auto& [name, stage] : refused)
        expectRefused({"render", "hue.vft", "--picture", "0", dir.path(name), dir.path("out.png")},
                      std::string(name) + ": the picture is damaged or truncated: " + stage, {"out.png"});
}

// A JPEG whose scan decodes with a Huffman table the file never defines is
// refused before the decoder reads a table it never filled.
TEST_F(HostBadInput, JpegScanWithAnUndefinedHuffmanTable) {
    // The first component's tables in the (baseline) scan, and its last
    // coefficient: both tables 3, which no segment defines; or a defined DC
    // table with AC table 2 in a scan that states the DC coefficient alone,
    // which a baseline decoder still decodes with both.
    struct Case {
        const char* name;
        uint8_t tables;
        bool dcOnly;
    };
    const Case cases[] = {{"undefined tables.jpg", 0x33, false}, {"undefined ac table.jpg", 0x02, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> jpeg = encodePicture(picture(16, 16), PictureFormat::Jpeg);
        const size_t scan = jpegSegment(jpeg, 0xDA);
        ASSERT_NE(scan, 0u);
        jpeg[scan + 6] = c.tables;
        if (c.dcOnly)
            jpeg[scan + 6 + 2 * jpeg[scan + 4]] = 0; // Se
        writeFile(dir.path(c.name), jpeg);
        before = dir.files();
        expectRefused({"render", "hue.vft", "--picture", "0", dir.path(c.name), dir.path("out.png")}, "never defines",
                      {"out.png"});
    }
}

// An output that cannot be written is refused before any work, whatever kind
// of output it is: a missing folder, a folder's name, a read-only file (left
// as it was, still read-only).
TEST_F(HostBadInput, OutputsThatCannotBeWrittenAreFoundFirst) {
    CreateDirectoryW(wideFromUtf8(dir.path("folder.png")).c_str(), nullptr);
    CreateDirectoryW(wideFromUtf8(dir.path("folder.bgr")).c_str(), nullptr);
    CreateDirectoryW(wideFromUtf8(dir.path("folder.avi")).c_str(), nullptr);
    CreateDirectoryW(wideFromUtf8(dir.path("folder.txt")).c_str(), nullptr);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const char* name : {"locked.png", "locked.bgr", "locked.avi", "locked.txt"}) {
        writeFile(dir.path(name), old);
        SetFileAttributesW(wideFromUtf8(dir.path(name)).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    // Twelve frames of 8x4 in a stream.
    writeFile(dir.path("clip.bgr"), std::vector<uint8_t>(8 * 4 * 3 * 12, 0x40));
    before = dir.files();
    struct Case {
        const char* output;
        const char* stage; // what the message must say
    };
    const Case cases[] = {
        {"missing\\out", "cannot be written"},
        {"folder", "is a folder"},
        {"locked", "is read-only"},
    };
    for (const Case& c : cases) {
        const std::string out = dir.path(c.output);
        expectRefused({"render", "hue.vft", "--picture", "0", dir.path("good.png"), out + ".png"},
                      std::string(c.output) + ".png: " + c.stage, {});
        expectRefused({"render", "hue.vft", "--raw", "8x4", dir.path("clip.bgr"), out + ".bgr"},
                      std::string(c.output) + ".bgr: " + c.stage, {});
        expectRefused({"render", "hue.vft", "--raw", "8x4", "-", out + ".bgr"},
                      std::string(c.output) + ".bgr: " + c.stage, {});
        expectRefused({"film", "hue.vft", dir.path("good.png"), out + ".avi"},
                      std::string(c.output) + ".avi: " + c.stage, {});
        expectRefused({"film", "hue.vft", dir.path("good.png"), out + ".bgr"},
                      std::string(c.output) + ".bgr: " + c.stage, {});
        expectRefused({"edit", "hue.vft", "--out", out + ".txt"}, std::string(c.output) + ".txt: " + c.stage, {});
    }
    for (const char* name : {"locked.png", "locked.bgr", "locked.avi", "locked.txt"}) {
        EXPECT_EQ(readFile(dir.path(name)), old) << name;
        EXPECT_TRUE(GetFileAttributesW(wideFromUtf8(dir.path(name)).c_str()) & FILE_ATTRIBUTE_READONLY) << name;
    }
}

// A film that would take an AVI past 2 GiB is refused before it starts, with
// the figure; raw frames have no such limit.
TEST_F(HostBadInput, AviFilmsPastTwoGibibytes) {
    writeFile(dir.path("large.png"), encodePicture(picture(640, 480), PictureFormat::Png));
    before = dir.files();
    expectRefused({"film", "hue.vft", dir.path("large.png"), dir.path("film.avi"), "--keys", "0:0,0 2999:50,50"},
                  "film.avi: a film of 3000 frames of 640x480 would take 2.57 GiB, past the 2 GiB", {"film.avi"});
}

// A picture too large for the host is refused on its size alone, read from
// its header, never decoded.
TEST_F(HostBadInput, PicturesTooLargeForTheHost) {
    // A PNG signature and header of 32768 x 32768, 8-bit RGB, and its end.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,    13,
                                      'I',  'H', 'D', 'R', 0,    0,    0x80, 0,    0,    0, 0x80, 0,
                                      8,    2,   0,   0,   0,    0x4D, 0xA5, 0x2A, 0x6E, 0, 0,    0,
                                      0,    'I', 'E', 'N', 'D',  0xAE, 0x42, 0x60, 0x82};
    writeFile(dir.path("huge.png"), png);
    before = dir.files();
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("huge.png"), dir.path("out.png")},
                  "huge.png: a frame of 32768x32768 pixels is too large", {"out.png"});
}

// Progress counts up to the total, and past a total that was too small says
// so instead of counting past 100%.
TEST(HostProgress, NeverPastAllOfIt) {
    EXPECT_EQ(progressText(0, 10), "frame 0 of 10 (0%)");
    EXPECT_EQ(progressText(5, 10), "frame 5 of 10 (50%)");
    EXPECT_EQ(progressText(10, 10), "frame 10 of 10 (100%)");
    EXPECT_EQ(progressText(30, 10), "frame 30 (more than the 10 of --frames)");
}

// A key list of any length comes from a file.
TEST_F(HostBadInput, KeyListsFromFiles) {
    std::string keys;
    for (int i = 0; i < 5000; ++i)
        keys += std::to_string(i) + ":" + std::to_string(i % 180) + ",-" + std::to_string(i % 100) + "\n";
    writeFile(dir.path("keys.txt"), std::vector<uint8_t>(keys.begin(), keys.end()));
    writeFile(dir.path("bad keys.txt"), {'0', ':', '1', '0'});
    before = dir.files();
    const HostRun run = runHost({"render", "hue.vft", "--keys", "@" + dir.path("keys.txt"), "--picture", "4321",
                                 dir.path("good.png"), dir.path("from file.png")});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const HostRun inline_ = runHost({"render", "hue.vft", "--keys", "0:0,0 4321:1,-21", "--picture", "4321",
                                     dir.path("good.png"), dir.path("inline.png")});
    EXPECT_EQ(inline_.exitCode, 0u) << inline_.err;
    EXPECT_EQ(readFile(dir.path("from file.png")), readFile(dir.path("inline.png"))) << "key 4321 of the file";
    DeleteFileW(wideFromUtf8(dir.path("from file.png")).c_str());
    DeleteFileW(wideFromUtf8(dir.path("inline.png")).c_str());
    expectRefused({"render", "hue.vft", "--keys", "@" + dir.path("bad keys.txt"), "--picture", "0",
                   dir.path("good.png"), dir.path("out.png")},
                  "bad keys.txt\": key list file: key \"0:10\"", {"out.png"});
    expectRefused({"render", "hue.vft", "--keys", "@" + dir.path("none.txt"), "--picture", "0", dir.path("good.png"),
                   dir.path("out.png")},
                  "--keys @\"" + dir.path("none.txt") + "\": key list file cannot be read", {"out.png"});
}

} // namespace
