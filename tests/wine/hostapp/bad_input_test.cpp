// Bad input to the host program: one line on standard error that names the
// input, a nonzero exit, and no output file, whole or partial.
#include <gtest/gtest.h>

#include <algorithm>

#include "host_process.h"
#include "hostapp/image_io.h"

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

// Prepares a scratch folder with one good picture and several damaged inputs, then lists its files
// in `before`. The tests go through expectRefused, which runs the host and compares the folder
// with that list, so a test that adds files must take the list again first. The comparison is by
// name; content has to be checked separately.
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
        // An empty file is a whole number of frames, namely zero, yet it must be refused too.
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
        // This must stop the helper: for an empty text, find gives npos and size() - 1 wraps to
        // the same value, so the one-line check below would pass.
        ASSERT_FALSE(run.err.empty()) << shown;
        EXPECT_EQ(run.err.rfind("vfhost: ", 0), 0u) << run.err;
        // The first line break has to be the last character, which rules out both a second line
        // and an unfinished one.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_NE(run.err.find(named), std::string::npos) << "names " << named << ": " << run.err;
        for (const std::string& output : outputs)
            EXPECT_FALSE(fileExists(dir.path(output))) << output << " after " << run.err;
        std::vector<std::string> after = dir.files();
        // Both lists are sorted so that the order of the directory listing plays no part.
        std::sort(after.begin(), after.end());
        std::vector<std::string> expected = before;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected) << "nothing left behind: " << shown;
    }

    ScratchDir dir;
    std::vector<std::string> before;
};

TEST_F(HostBadInput, UnreadableOrTruncatedPictures) {
    // missing.png is never written, so this covers an absent file as well.
    for (const char* name : {"cut.png", "cut.jpg", "cut.bmp", "words.png", "missing.png"})
        expectRefused({"render", "hue.vft", "--picture", "0", dir.path(name), dir.path("out.png")}, name, {"out.png"});
    // A directory is not a picture either.
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path(""), dir.path("out.png")}, dir.path(""),
                  {"out.png"});
}

TEST_F(HostBadInput, OneBadPictureWritesNoneOfTheRun) {
    // The good picture comes first, and its output must still be absent once the second one is
    // refused.
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("good.png"), dir.path("first.png"), "--picture",
                   "3", dir.path("cut.png"), dir.path("second.png")},
                  "cut.png", {"first.png", "second.png"});
}

TEST_F(HostBadInput, AFailedRunKeepsTheFileItWouldReplace) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeFile(dir.path("kept.png"), old);
    // kept.png is new since SetUp, so the list is taken again. It is not named among the forbidden
    // outputs below because it has to survive.
    before = dir.files();
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("cut.jpg"), dir.path("kept.png")}, "cut.jpg", {});
    EXPECT_EQ(readFile(dir.path("kept.png")), old);
}

TEST_F(HostBadInput, KeyListsThatDoNotParseOrAreOutOfOrder) {
    // In order: a key without its saturation, a stray word, a time of 4 after 9, a hue of 500, and
    // an empty list. The second text is what the message must name.
    const std::pair<const char*, const char*> cases[] = {
        {"0:10", "0:10"},
        {"0:10,10 x", "\"x\""},
        {"0:10,10 9:1,1 4:0,0", "4:0,0"},
        {"0:500,0", "0:500,0"},
        {"", "key list"},
    };
    for (const auto& c : cases) {
        expectRefused({"render", "hue.vft", "--keys", c.first, "--picture", "0", dir.path("good.png"),
                       dir.path("out.png")},
                      c.second, {"out.png"});
        // short.bgr would itself be refused for its size, so a message about the key list shows
        // that the list is reported first.
        expectRefused({"render", "hue.vft", "--keys", c.first, "--raw", "8x4", dir.path("short.bgr"),
                       dir.path("out.bgr")},
                      c.second, {"out.bgr"});
    }
}

TEST_F(HostBadInput, RawStreamsOfTheWrongSize) {
    // One 8x4 frame takes 8 * 4 * 3 = 96 bytes; the file has 240, which leaves 48 over after two
    // frames.
    expectRefused({"render", "hue.vft", "--raw", "8x4", dir.path("short.bgr"), dir.path("out.bgr")}, "short.bgr",
                  {"out.bgr"});
    expectRefused({"render", "hue.vft", "--raw", "8x4", dir.path("empty.bgr"), dir.path("out.bgr")}, "empty.bgr",
                  {"out.bgr"});
    // A missing height, a zero width, a third part and a width of 40000 must be refused by naming
    // the size, not the file.
    for (const char* size : {"8x", "0x4", "8x4x2", "40000x4"})
        expectRefused({"render", "hue.vft", "--raw", size, dir.path("short.bgr"), dir.path("out.bgr")}, size,
                      {"out.bgr"});
}

TEST_F(HostBadInput, ModulesThatAreNotFilterModules) {
    // A file that does not exist gets a different wording from those that exist but are no filter
    // module.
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
    // The raw stream is bad too, but the message has to be about mixing the two kinds of input.
    expectRefused({"render", "hue.vft", "--picture", "0", dir.path("good.png"), dir.path("out.png"), "--raw", "8x4",
                   dir.path("short.bgr"), dir.path("out.bgr")},
                  "either", {"out.png", "out.bgr"});
}

} // namespace

namespace {

// A word with a line break in it, quoted back in a message, stays on one line.
TEST_F(HostBadInput, WordsWithLineBreaksStayOnOneLine) {
    // The argument holds a real line break, which the message must show as a backslash and an n.
    // SetUp writes no in.bgr, so the size has to be reported ahead of the absent file.
    expectRefused({"render", "hue.vft", "--raw", "64\nx48", dir.path("in.bgr"), dir.path("out.bgr")},
                  "\"64\\nx48\"", {"out.bgr"});
    expectRefused({"render", "hue.vft", "--keys", "0:1,1\r\n5:x,2", "--picture", "0", dir.path("good.png"),
                   dir.path("out.png")},
                  "\\r", {"out.png"});
}

// A JPEG whose Huffman table counts more codes than a table holds is refused
// before the decoder reads it, also behind fill bytes before its start.
TEST_F(HostBadInput, JpegWithAnOversizedHuffmanTable) {
    std::vector<uint8_t> jpeg = encodePicture(picture(16, 16), PictureFormat::Jpeg);
    // Starts behind the two-byte start marker and steps from segment to segment. The big-endian
    // length counts itself but not the marker, so a length of 16 moves on by 18.
    for (size_t at = 2; at + 4 < jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC4) {
            // Behind the marker, length and table id come 16 counts, one per code length; 255 +
            // 255 = 510 already exceeds the 256 codes a table can hold.
            jpeg[at + 5] = 0xFF; // 255 codes of one bit length, then more of the next
            jpeg[at + 6] = 0xFF;
            break;
        }
    }
    writeFile(dir.path("huffman.jpg"), jpeg);
    // The file now begins FF FF D8, with one fill byte ahead of the start marker.
    jpeg.insert(jpeg.begin(), 0xFF);
    writeFile(dir.path("filled.jpg"), jpeg);
    before = dir.files();
    for (const char* name : {"huffman.jpg", "filled.jpg"})
        expectRefused({"render", "hue.vft", "--picture", "0", dir.path(name), dir.path("out.png")}, name, {"out.png"});
}

} // namespace
