// File names in any script reach the host program's files whole: pictures,
// raw streams, films, key files and modules named in Chinese, accented
// Latin, Japanese, Korean, emoji or with spaces, whatever the ANSI code page
// (950 here, which spells neither Korean nor emoji).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "host/vfhost/image_io.h"
#include "host/vfhost/path_names.h"
#include "host_process.h"

namespace {

// Runs host commands under plain ASCII names and again under each of these, and compares the
// rendered files and raw films byte for byte, so that a name can change nothing in the result.
// SetUp makes the plain inputs and the reference renders anew for every test, and the film test
// adds a reference film of its own. The last test looks at error messages instead. Names stay
// UTF-8 throughout and are widened where a test calls Windows itself.
const char* const kNames[] = {
    "中文檔名", "café crème", "日本語ファイル", "한국어", "😀 emoji", "with  spaces", "Ελληνικά",
};

// Bytes vary along both axes and wrap at 256, so a shifted or flipped picture would differ: row 7,
// byte 35 is 280 + 245 = 525, stored as 13.
DibFrame stripes(int32_t width, int32_t height) {
    DibFrame frame = newDibFrame(width, height, "stripes");
    for (int32_t y = 0; y < height; ++y)
        for (int32_t i = 0; i < width * 3; ++i)
            frame.rowFromTop(y)[i] = static_cast<uint8_t>(y * 40 + i * 7);
    return frame;
}

// Looks for the exact name in the folder's own listing, which shows that the host created the file
// under that name and not under a garbled one.
bool listed(const ScratchDir& dir, const std::string& name) {
    const std::vector<std::string> files = dir.files();
    return std::find(files.begin(), files.end(), name) != files.end();
}

class HostFileNames : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir.path("plain.png"), encodePicture(stripes(12, 8), PictureFormat::Png));
        // Three frames of 12x8 at 3 bytes a pixel, 864 bytes.
        std::vector<uint8_t> raw(12 * 8 * 3 * 3);
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<uint8_t>(i * 5);
        writeFile(dir.path("plain.bgr"), raw);
        // Spells "0:30,9 2:-50,40". The picture is rendered at frame 1, between the two keys, and
        // the three stream frames run from one key to the other, so a key file that was not read
        // would show in the output.
        writeFile(dir.path("plain.txt"), {'0', ':', '3', '0', ',', '9', ' ', '2', ':', '-', '5', '0', ',', '4', '0'});
        // What the same work gives under plain names: the outputs under the
        // other names must be these bytes.
        expectRuns({"render", "hue.vft", "--keys", "@" + dir.path("plain.txt"), "--picture", "1", dir.path("plain.png"),
                    dir.path("plain out.png")});
        expectRuns({"render", "hue.vft", "--keys", "@" + dir.path("plain.txt"), "--raw", "12x8", dir.path("plain.bgr"),
                    dir.path("plain out.bgr")});
    }

    // Standard error must be empty as well, so a run that succeeds but prints a warning fails
    // here.
    void expectRuns(const std::vector<std::string>& args) {
        const HostRun run = runHost(args);
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err, "");
    }

    ScratchDir dir;
};

TEST_F(HostFileNames, PicturesRawStreamsAndKeyFilesUnderAnyName) {
    for (const std::string name : kNames) {
        writeFile(dir.path(name + ".png"), readFile(dir.path("plain.png")));
        writeFile(dir.path(name + ".bgr"), readFile(dir.path("plain.bgr")));
        writeFile(dir.path(name + ".txt"), readFile(dir.path("plain.txt")));
        // One run for the picture, one for the stream: a command takes one kind.
        expectRuns({"render", "hue.vft", "--keys", "@" + dir.path(name + ".txt"), "--picture", "1",
                    dir.path(name + ".png"), dir.path("o " + name + ".png")});
        // The "o " prefix keeps each output apart from its input, which has the same name and
        // extension in the same folder.
        expectRuns({"render", "hue.vft", "--keys", "@" + dir.path(name + ".txt"), "--raw", "12x8",
                    dir.path(name + ".bgr"), dir.path("o " + name + ".bgr")});
        ASSERT_TRUE(listed(dir, "o " + name + ".png")) << name;
        ASSERT_TRUE(listed(dir, "o " + name + ".bgr")) << name;
        EXPECT_EQ(readFile(dir.path("o " + name + ".png")), readFile(dir.path("plain out.png"))) << name;
        EXPECT_EQ(readFile(dir.path("o " + name + ".bgr")), readFile(dir.path("plain out.bgr"))) << name;
    }
}

TEST_F(HostFileNames, FilmsAndModulesUnderAnyName) {
    expectRuns({"film", "hue.vft", dir.path("plain.png"), dir.path("plain film.bgr")});
    // The module is copied from the folder of the running test program, so hue.vft has to sit
    // beside it. The cut keeps the last backslash: "bin\test.exe" gives "bin\hue.vft".
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring module(self, length);
    module = module.substr(0, module.find_last_of(L'\\') + 1) + L"hue.vft";
    for (const std::string name : kNames) {
        ASSERT_TRUE(CopyFileW(module.c_str(), wideFromUtf8(dir.path(name + ".vft")).c_str(), FALSE)) << name;
        writeFile(dir.path(name + ".png"), readFile(dir.path("plain.png")));
        // Here the module, the picture and the film all carry the name; the AVI run below takes
        // the module under its plain name.
        expectRuns({"film", dir.path(name + ".vft"), dir.path(name + ".png"), dir.path("f " + name + ".bgr")});
        expectRuns({"film", "hue.vft", dir.path(name + ".png"), dir.path("f " + name + ".avi")});
        ASSERT_TRUE(listed(dir, "f " + name + ".bgr")) << name;
        EXPECT_EQ(readFile(dir.path("f " + name + ".bgr")), readFile(dir.path("plain film.bgr"))) << name;
        // No plain AVI is made to compare with, so only its presence under the right name is
        // checked.
        EXPECT_TRUE(listed(dir, "f " + name + ".avi")) << name;
        const HostRun info = runHost({"info", dir.path(name + ".vft")});
        EXPECT_EQ(info.exitCode, 0u) << info.err;
        // rfind with position 0 matches at the start alone, so the output must open with the full
        // module path as it was given.
        EXPECT_EQ(info.out.rfind(dir.path(name + ".vft") + ": 1 filter\n", 0), 0u) << "named in UTF-8: " << info.out;
    }
}

// A name that is not there is reported as it was given, in UTF-8.
TEST_F(HostFileNames, MessagesNameFilesInUtf8) {
    for (const std::string name : kNames) {
        const HostRun run =
            runHost({"render", "hue.vft", "--picture", "0", dir.path(name + " missing.png"), dir.path("out.png")});
        EXPECT_EQ(run.exitCode, 1u);
        // The path and the reason are matched as one string, so a name with even one character
        // replaced or dropped fails.
        EXPECT_NE(run.err.find(dir.path(name + " missing.png") + ": cannot be read"), std::string::npos) << run.err;
    }
}

} // namespace
