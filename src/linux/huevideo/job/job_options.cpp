#include "linux/huevideo/job/job_options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <getopt.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include "core/keylist/quoted_word.h"
#include "hue_version.h"
#include "linux/huevideo/job/job_failure.h"

const char* const kUsage =
    "Usage: huevideo [OPTION]... INPUT OUTPUT\n"
    "Renders a video or a picture through the hue.vft filter, with key-framed hue and saturation.\n"
    "INPUT is any video or picture ffmpeg reads; OUTPUT a video (.mp4 .mkv .mov .webm .ts ...) or a\n"
    "picture (.png .jpg .bmp), chosen by its name. Options may come before or after the names;\n"
    "\"--\" ends them (for a name that starts with \"-\").\n"
    "\n"
    "  --keys=KEYS       keys \"TIME:HUE,SAT ...\", HUE -180..180, SAT -100..100; TIME a frame number\n"
    "                    (0 is the first), seconds (1.5, 2s, 1500ms) or a timestamp (00:01:02.500);\n"
    "                    --keys=@FILE reads them from FILE. Without keys the filter's own keys span\n"
    "                    the clip\n"
    "  --time=TIME       the time a picture is rendered at (default 0); for a picture output only\n"
    "  --crf=N           the video encoder's quality, 0 (lossless) to 51 (default 18); for a video\n"
    "                    output only\n"
    "      --dither=HOW  how pictures deeper than 8 bits come to the filter's 8: ordered (the\n"
    "                    default), error-diffusion, or none (each pixel rounded)\n"
    "      --sequence    a name with a pattern is a sequence of pictures: an INPUT numbered\n"
    "                    (shot%03d.png: shot000.png or shot001.png on) or a glob (\"shots/*.png\",\n"
    "                    in the order of their names) is read as a video's frames at 25 a second;\n"
    "                    an OUTPUT numbered (out%03d.png) gets each frame, numbered from 1;\n"
    "                    without it every name is the one file it names\n"
    "  -f, --format=KIND the kind of standard output when OUTPUT is \"-\": a muxer of ffmpeg's\n"
    "                    (matroska, mp4, mov, webm, mpegts, nut ...) or an extension (mkv, png ...);\n"
    "                    an INPUT of \"-\" is read from standard input\n"
    "  -y                replace OUTPUT if it exists\n"
    "  -n                never replace OUTPUT: stop if it exists\n"
    "                    (with neither, huevideo asks on a terminal and stops otherwise)\n"
    "  -q, --quiet       no progress bar and no notes, only what went wrong or changed in a stream\n"
    "  -v, --verbose     FFmpeg's own messages too: -v warnings, -vv information, -vvv more\n"
    "      --loglevel=LEVEL  FFmpeg's log level by name (quiet, fatal, error, warning, info,\n"
    "                    verbose, debug, trace) or number\n"
    "      --host-build=DIR  the win32 build tree, or the installed folder, with the host program\n"
    "                    (default $VFHOST_BUILD, else the installed one beside this program, else\n"
    "                    build/win32 beside this program's build tree)\n"
    "  -h, --help        this text\n"
    "      --version     huevideo's version and FFmpeg's";

namespace {

constexpr int kMaxKeyFileBytes = 64 << 20;

long numberOf(const std::string& option, const char* text, long low, long high) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        failAt(Stage::CommandLine, option,
               quotedWord(text) + " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// Installed, bin/huevideo -> <libdir>/hue (the same relative path wherever
// the tree is put); in a build tree, build/native/bin/huevideo -> build/win32.
std::string defaultHostBuild() {
    const char* told = std::getenv("VFHOST_BUILD");
    if (told != nullptr && *told != '\0')
        return told;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "build/win32";
    std::string path(self, size_t(n));
    path = path.substr(0, path.find_last_of('/'));
#ifdef HUE_PRIVATE_FROM_BIN
    const std::string installed = path + "/" HUE_PRIVATE_FROM_BIN;
    if (access((installed + "/vfhost.exe").c_str(), F_OK) == 0)
        return installed;
#endif
    for (int up = 0; up < 2; ++up)
        path = path.substr(0, path.find_last_of('/'));
    return path + "/win32";
}

// The text of --keys: the list itself, or "@FILE" for the list in FILE.
std::string keyListText(const std::string& value) {
    if (value.empty() || value[0] != '@')
        return value;
    const std::string path = value.substr(1);
    if (path.empty())
        failAt(Stage::CommandLine, "--keys", "expected the name of a key list file after the @");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        failAt(Stage::CommandLine, "--keys @" + quotedWord(path),
               std::string("the key list file cannot be read (") + std::strerror(errno) + ")");
    std::string text;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, size_t(file.gcount()));
        if (text.size() > size_t(kMaxKeyFileBytes))
            failAt(Stage::CommandLine, "--keys @" + quotedWord(path), "the key list file is larger than 64 MiB");
    }
    if (file.bad())
        failAt(Stage::CommandLine, "--keys @" + quotedWord(path), "the key list file cannot be read");
    return text;
}

int logLevelOf(const char* text) {
    static const struct {
        const char* name;
        int level;
    } kLevels[] = {{"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC},     {"fatal", AV_LOG_FATAL},
                   {"error", AV_LOG_ERROR},     {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
                   {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG},     {"trace", AV_LOG_TRACE}};
    for (const auto& known : kLevels)
        if (std::strcmp(text, known.name) == 0)
            return known.level;
    if (*text != '\0' && std::strspn(text, "-0123456789") == std::strlen(text))
        return int(numberOf("--loglevel", text, AV_LOG_QUIET, AV_LOG_TRACE));
    failAt(Stage::CommandLine, "--loglevel",
           quotedWord(text) + " is not a log level (quiet, panic, fatal, error, warning, info, verbose, debug, "
                              "trace, or a number)");
}

const struct {
    Dither dither;
    const char* name;
} kDithers[] = {{Dither::Ordered, "ordered"}, {Dither::ErrorDiffusion, "error-diffusion"}, {Dither::None, "none"}};

Dither ditherOf(const char* text) {
    for (const auto& known : kDithers)
        if (std::strcmp(text, known.name) == 0)
            return known.dither;
    failAt(Stage::CommandLine, "--dither", quotedWord(text) + " is not a dither (ordered, error-diffusion, none)");
}

enum LongOnly { kKeys = 256, kTime, kCrf, kHostBuild, kLogLevel, kVersion, kDither, kSequence };

const option kLongOptions[] = {
    {"keys", required_argument, nullptr, kKeys},
    {"time", required_argument, nullptr, kTime},
    {"crf", required_argument, nullptr, kCrf},
    {"dither", required_argument, nullptr, kDither},
    {"sequence", no_argument, nullptr, kSequence},
    {"host-build", required_argument, nullptr, kHostBuild},
    {"loglevel", required_argument, nullptr, kLogLevel},
    {"format", required_argument, nullptr, 'f'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The long option `word` ("--name" or "--name=value") names, for messages.
std::string longOptionName(const std::string& word) {
    const size_t equals = word.find('=');
    return equals == std::string::npos ? word : word.substr(0, equals);
}

// The message for what getopt refused: `word` the word it looked at last,
// `refused` its optopt.
[[noreturn]] void refuseWord(const std::string& word, int refused, bool missingValue) {
    // optopt is 0 for a long option it does not know, the option's value for
    // a long one it does; a short option's letter is its value too.
    const option* named = nullptr;
    for (const option* o = kLongOptions; o->name != nullptr; ++o)
        if (o->val == refused && word.compare(0, 2, "--") == 0 && longOptionName(word).substr(2) == o->name)
            named = o;
    if (refused >= 256)
        for (const option* o = kLongOptions; o->name != nullptr; ++o)
            if (o->val == refused)
                named = o;
    if (missingValue)
        failAt(Stage::CommandLine, "",
               "option " + quotedWord(named ? std::string("--") + named->name : "-" + std::string(1, char(refused))) +
                   " needs a value");
    if (named != nullptr)
        failAt(Stage::CommandLine, "", "option " + quotedWord(std::string("--") + named->name) + " takes no value");
    if (refused != 0)
        failAt(Stage::CommandLine, "", "unknown option " + quotedWord("-" + std::string(1, char(refused))));
    const std::string name = longOptionName(word).substr(2);
    std::string matches;
    int count = 0;
    for (const option* o = kLongOptions; o->name != nullptr; ++o)
        if (std::strncmp(o->name, name.c_str(), name.size()) == 0) {
            matches += std::string(count++ == 0 ? "" : ", ") + "--" + o->name;
        }
    if (count > 1)
        failAt(Stage::CommandLine, "",
               "option " + quotedWord(longOptionName(word)) + " is ambiguous (" + matches + ")");
    failAt(Stage::CommandLine, "", "unknown option " + quotedWord(longOptionName(word)));
}

} // namespace

JobOptions readJobOptions(int argc, char** argv) {
    JobOptions options;
    int verbosity = 0;
    bool levelGiven = false, sawReplace = false, sawKeep = false;
    opterr = 0;
    optind = 0; // also starts getopt afresh (glibc), for a second call
    for (;;) {
        const int got = getopt_long(argc, argv, ":ynqvhf:", kLongOptions, nullptr);
        if (got == -1)
            break;
        // the word getopt looked at last
        const std::string word = optind - 1 < argc && optind > 0 ? argv[optind - 1] : "";
        switch (got) {
        case kKeys: {
            const ClipKeyListResult parsed = parseClipKeyList(keyListText(optarg));
            if (!parsed.error.empty())
                failAt(Stage::CommandLine, "--keys", parsed.error);
            options.keys = parsed.keys;
            break;
        }
        case kTime: {
            std::string why;
            ClipKey& time = options.pictureTime;
            if (!parseClipTime(optarg, time.entry.time, time.unit, why))
                failAt(Stage::CommandLine, "--time", quotedWord(optarg) + ": " + why);
            time.text = optarg;
            options.timeGiven = true;
            break;
        }
        case kCrf:
            options.quality = int(numberOf("--crf", optarg, 0, 51));
            options.qualityGiven = true;
            break;
        case kHostBuild:
            options.hostBuild = optarg;
            break;
        case kDither:
            options.dither = ditherOf(optarg);
            break;
        case kSequence:
            options.sequence = true;
            break;
        case 'f':
            options.format = optarg;
            break;
        case kLogLevel:
            options.libraryLogLevel = logLevelOf(optarg);
            levelGiven = true;
            break;
        case 'y':
            options.existing = ExistingOutput::Replace;
            sawReplace = true;
            break;
        case 'n':
            options.existing = ExistingOutput::Keep;
            sawKeep = true;
            break;
        case 'q':
            options.quiet = true;
            break;
        case 'v':
            ++verbosity;
            break;
        case 'h':
            options.request = Request::Help;
            break;
        case kVersion:
            options.request = Request::Version;
            break;
        case ':':
            refuseWord(word, optopt, true);
        default:
            refuseWord(word, optopt, false);
        }
    }
    if (options.request != Request::Job)
        return options;
    // Neither wins over the other: a guess could cost a file.
    if (sawReplace && sawKeep)
        failAt(Stage::CommandLine, "", "-y and -n contradict each other: give one of them");
    if (!levelGiven && verbosity > 0) {
        static const int kSteps[] = {AV_LOG_WARNING, AV_LOG_INFO, AV_LOG_VERBOSE, AV_LOG_DEBUG, AV_LOG_TRACE};
        options.libraryLogLevel = kSteps[std::min(verbosity, 5) - 1];
    } else if (!levelGiven) {
        options.libraryLogLevel = options.quiet ? AV_LOG_QUIET : AV_LOG_FATAL;
    }
    const int positional = argc - optind;
    if (positional < 2)
        failAt(Stage::CommandLine, "",
               positional == 0 ? "give an INPUT and an OUTPUT" : "give an OUTPUT after the INPUT");
    if (positional > 2)
        failAt(Stage::CommandLine, "", "one INPUT and one OUTPUT only, not also " + quotedWord(argv[optind + 2]));
    options.input = argv[optind];
    options.output = argv[optind + 1];
    if (options.input.empty() || options.output.empty())
        failAt(Stage::CommandLine, "", "an empty name is neither an INPUT nor an OUTPUT");
    if (options.hostBuild.empty())
        options.hostBuild = defaultHostBuild();
    return options;
}

const char* ditherName(Dither dither) {
    for (const auto& known : kDithers)
        if (known.dither == dither)
            return known.name;
    return "none";
}

std::string versionText() {
    const auto libraryVersion = [](unsigned v) {
        return std::to_string(AV_VERSION_MAJOR(v)) + "." + std::to_string(AV_VERSION_MINOR(v)) + "." +
               std::to_string(AV_VERSION_MICRO(v));
    };
    return std::string("huevideo ") + HUE_VERSION + "\nFFmpeg " + av_version_info() + " (libavformat " +
           libraryVersion(avformat_version()) + ", libavcodec " + libraryVersion(avcodec_version()) + ", libavutil " +
           libraryVersion(avutil_version()) + ")";
}
