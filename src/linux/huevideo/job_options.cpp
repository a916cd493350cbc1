#include "linux/huevideo/job_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "core/keylist/key_list.h"
#include "linux/huevideo/job_failure.h"

const char* const kUsage =
    "usage: huevideo INPUT OUTPUT [--keys KEYS] [--time TIME] [--crf N] [--host-build DIR]\n"
    "  INPUT: any video or picture ffmpeg reads; OUTPUT: a video (.mp4 .mkv .mov .webm .ts ...)\n"
    "  or a picture (.png .jpg .bmp), chosen by its name.\n"
    "  --keys \"FRAME:HUE,SAT ...\"  key frames (frame 0 is the first); without them the filter's own\n"
    "                             keys span the clip\n"
    "  --time TIME   the key time a picture is rendered at (default 0)\n"
    "  --crf N       the video encoder's quality, 0 (lossless) to 51 (default 18)\n"
    "  --host-build DIR  the win32 build tree, or the installed folder, with the host program\n"
    "                    (default $VFHOST_BUILD, else the installed one beside this program, else\n"
    "                    build/win32 beside this program's build tree)";

namespace {

long numberOf(const std::string& option, const char* text, long low, long high) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        failAt(Stage::CommandLine, option, std::string("\"") + text + "\" is not a number from " +
                                               std::to_string(low) + " to " + std::to_string(high));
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

} // namespace

JobOptions readJobOptions(int argc, char** argv) {
    JobOptions options;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                failAt(Stage::CommandLine, word, "needs a value");
            return argv[++i];
        };
        if (word == "--keys") {
            options.keys = value();
            const KeyListResult parsed = parseKeyList(options.keys);
            if (!parsed.error.empty())
                failAt(Stage::CommandLine, "--keys", parsed.error);
        } else if (word == "--time") {
            options.pictureTime = uint32_t(numberOf(word, value(), 0, UINT32_MAX));
        } else if (word == "--crf") {
            options.quality = int(numberOf(word, value(), 0, 51));
        } else if (word == "--host-build") {
            options.hostBuild = value();
        } else if (word.size() > 1 && word[0] == '-' && word != "-") {
            failAt(Stage::CommandLine, word, "is not an option of huevideo");
        } else if (positional == 0) {
            options.input = word;
            ++positional;
        } else if (positional == 1) {
            options.output = word;
            ++positional;
        } else {
            failAt(Stage::CommandLine, word, "one input and one output only");
        }
    }
    if (positional != 2)
        failAt(Stage::CommandLine, "huevideo", "give an INPUT and an OUTPUT");
    if (options.hostBuild.empty())
        options.hostBuild = defaultHostBuild();
    return options;
}
