// The command line as users of GNU tools and ffmpeg write it: options
// before or after the names, --opt=value, "--" before a name that starts
// with "-", bundled short options; and the one line for what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/job_options.h"
#include "linux/huevideo/job/standard_streams.h"

namespace {

JobOptions read(std::vector<std::string> words) {
    words.insert(words.begin(), "huevideo");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return readJobOptions(int(words.size()), argv.data());
}

// The message of the command line failure `words` give ("" if none).
std::string refusal(const std::vector<std::string>& words) {
    try {
        read(words);
    } catch (const JobFailure& failure) {
        EXPECT_EQ(failure.stage, Stage::CommandLine);
        return failure.subject.empty() ? failure.detail : failure.subject + ": " + failure.detail;
    }
    return "";
}

} // namespace

TEST(JobOptions, OptionsAnywhereInEitherSpelling) {
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"--keys", "0:10,20", "--crf", "4", "in.mkv", "out.mp4"},
             {"in.mkv", "--keys=0:10,20", "out.mp4", "--crf=4"},
             {"--crf=4", "in.mkv", "out.mp4", "--keys", "0:10,20"},
         }) {
        const JobOptions o = read(words);
        EXPECT_EQ(o.input, "in.mkv");
        EXPECT_EQ(o.output, "out.mp4");
        ASSERT_EQ(o.keys.size(), 1u);
        EXPECT_EQ(o.keys[0].entry.hueShift, 10);
        EXPECT_EQ(o.keys[0].entry.saturationShift, 20);
        EXPECT_EQ(o.quality, 4);
        EXPECT_TRUE(o.qualityGiven);
        EXPECT_EQ(o.existing, ExistingOutput::Ask);
    }
}

TEST(JobOptions, DoubleDashEndsTheOptionsAndDashIsAName) {
    const JobOptions o = read({"-y", "--", "-in.mkv", "--crf"});
    EXPECT_EQ(o.input, "-in.mkv");
    EXPECT_EQ(o.output, "--crf");
    EXPECT_EQ(o.existing, ExistingOutput::Replace);
    const JobOptions piped = read({"-", "out.mkv"});
    EXPECT_EQ(piped.input, "-");
}

TEST(JobOptions, ReplaceKeepQuietAndLogLevels) {
    EXPECT_EQ(read({"-n", "a", "b"}).existing, ExistingOutput::Keep);
    EXPECT_EQ(read({"a", "b"}).libraryLogLevel, AV_LOG_FATAL);
    const JobOptions quiet = read({"-q", "a", "b"});
    EXPECT_TRUE(quiet.quiet);
    EXPECT_EQ(quiet.libraryLogLevel, AV_LOG_QUIET);
    EXPECT_EQ(read({"-v", "a", "b"}).libraryLogLevel, AV_LOG_WARNING);
    EXPECT_EQ(read({"-vv", "a", "b"}).libraryLogLevel, AV_LOG_INFO);
    EXPECT_EQ(read({"-v", "--verbose", "-v", "a", "b"}).libraryLogLevel, AV_LOG_VERBOSE);
    EXPECT_EQ(read({"--loglevel=debug", "-v", "a", "b"}).libraryLogLevel, AV_LOG_DEBUG);
    EXPECT_EQ(read({"--loglevel", "16", "a", "b"}).libraryLogLevel, AV_LOG_ERROR);
    const JobOptions bundled = read({"-yq", "a", "b"});
    EXPECT_EQ(bundled.existing, ExistingOutput::Replace);
    EXPECT_TRUE(bundled.quiet);
}

TEST(JobOptions, HelpAndVersionNeedNoNames) {
    EXPECT_EQ(read({"--help"}).request, Request::Help);
    EXPECT_EQ(read({"-h", "a"}).request, Request::Help);
    EXPECT_EQ(read({"--version"}).request, Request::Version);
    EXPECT_EQ(versionText().rfind("huevideo ", 0), 0u) << versionText();
    EXPECT_NE(versionText().find("libavformat "), std::string::npos) << versionText();
}

TEST(JobOptions, DitherByItsName) {
    EXPECT_EQ(read({"a", "b"}).dither, Dither::Ordered);
    EXPECT_EQ(read({"--dither=none", "a", "b"}).dither, Dither::None);
    EXPECT_EQ(read({"a", "--dither", "ordered", "b"}).dither, Dither::Ordered);
    EXPECT_EQ(read({"--dither=ordered", "--dither=error-diffusion", "a", "b"}).dither, Dither::ErrorDiffusion);
    for (Dither d : {Dither::None, Dither::Ordered, Dither::ErrorDiffusion})
        EXPECT_EQ(read({std::string("--dither=") + ditherName(d), "a", "b"}).dither, d) << ditherName(d);
}

TEST(JobOptions, TimesOfKeysAndPicture) {
    const JobOptions o = read({"--keys", "0:0,0 1.5:120,40 00:00:02.250:-10,-10 90:5,5", "--time", "1.5s", "a", "b"});
    ASSERT_EQ(o.keys.size(), 4u);
    EXPECT_EQ(o.keys[1].unit, KeyTimeUnit::Millisecond);
    EXPECT_EQ(o.keys[1].entry.time, 1500u);
    EXPECT_EQ(o.keys[2].entry.time, 2250u);
    EXPECT_EQ(o.keys[3].unit, KeyTimeUnit::Frame);
    EXPECT_TRUE(o.timeGiven);
    EXPECT_EQ(o.pictureTime.unit, KeyTimeUnit::Millisecond);
    EXPECT_EQ(o.pictureTime.entry.time, 1500u);
    EXPECT_FALSE(read({"a", "b"}).timeGiven);
    EXPECT_FALSE(read({"a", "b"}).qualityGiven);
}

TEST(JobOptions, EachFaultInOneLineNamingIt) {
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{}, "give an INPUT and an OUTPUT"},
        {{"a"}, "give an OUTPUT after the INPUT"},
        {{"a", "b", "c"}, "one INPUT and one OUTPUT only, not also \"c\""},
        {{"--crf", "52", "a", "b"}, "--crf: \"52\" is not a whole number from 0 to 51"},
        {{"--crf=", "a", "b"}, "--crf: \"\" is not a whole number from 0 to 51"},
        {{"a", "b", "--keys"}, "option \"--keys\" needs a value"},
        {{"--frobnicate", "a", "b"}, "unknown option \"--frobnicate\""},
        {{"-x", "a", "b"}, "unknown option \"-x\""},
        {{"-yx", "a", "b"}, "unknown option \"-x\""},
        {{"--help=yes"}, "option \"--help\" takes no value"},
        {{"--ver", "a", "b"}, "option \"--ver\" is ambiguous (--verbose, --version)"},
        {{"-y", "-n", "a", "b"}, "-y and -n contradict each other: give one of them"},
        {{"--keys", "0:0,0 10:200,0", "a", "b"},
         "--keys: key \"10:200,0\": the hue shift must be a whole number -180..180"},
        {{"--time", "soon", "a", "b"},
         "--time: \"soon\": the time must be a frame number (45), seconds (1.5, 2s, "
         "1500ms) or a timestamp (01:30, 00:00:01.500)"},
        {{"--loglevel", "loud", "a", "b"},
         "--loglevel: \"loud\" is not a log level (quiet, panic, fatal, error, "
         "warning, info, verbose, debug, trace, or a number)"},
        {{"", "b"}, "an empty name is neither an INPUT nor an OUTPUT"},
        {{"--keys", "@", "a", "b"}, "--keys: expected the name of a key list file after the @"},
        {{"--dither=random", "a", "b"}, "--dither: \"random\" is not a dither (ordered, error-diffusion, none)"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& w : c.words)
            shown += "[" + w + "] ";
        EXPECT_EQ(refusal(c.words), c.message) << shown;
    }
}

TEST(JobOptions, KeysFromAFile) {
    const std::string path = ::testing::TempDir() + "keys for huevideo.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("0:1,2\n1.5:3,4\n", file);
    std::fclose(file);
    const JobOptions o = read({"--keys=@" + path, "a", "b"});
    ASSERT_EQ(o.keys.size(), 2u);
    EXPECT_EQ(o.keys[1].entry.time, 1500u);
    std::remove(path.c_str());
    EXPECT_EQ(refusal({"--keys=@" + path, "a", "b"}),
              "--keys @\"" + path + "\": the key list file cannot be read (No such file or directory)");
}

TEST(JobOptions, KindOfStandardOutput) {
    EXPECT_EQ(read({"-f", "matroska", "a", "-"}).format, "matroska");
    EXPECT_EQ(read({"a", "-", "--format=png"}).format, "png");
    EXPECT_EQ(read({"a", "b"}).format, "");
    // A muxer's own first extension, or an extension FFmpeg knows.
    const struct {
        const char* format;
        const char* extension;
    } kinds[] = {{"matroska", "mkv"}, {"mp4", "mp4"}, {"mpegts", "ts"}, {"mkv", "mkv"},
                 {"png", "png"},      {"jpg", "jpg"}, {"bogus", ""},    {"", ""}};
    for (const auto& k : kinds)
        EXPECT_EQ(extensionOfFormat(k.format), k.extension) << k.format;
}
