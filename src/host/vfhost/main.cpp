// vfhost: a host for filter modules. It loads a module the way the video
// editor does and drives it from the command line.
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "host/vfhost/commands.h"
#include "host/vfhost/console_text.h"
#include "host/vfhost/fault_line.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/interrupt.h"
#include "host/vfhost/output_file.h"
#include "host/vfhost/path_names.h"
#include "hue_version.h"

namespace {

// `name` is compared whole and in its exact case. `usage` must begin with the name again, since
// printUsage puts only "  vfhost " before it; its further lines bring their own indent.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

// One row a command; its run function is declared in commands.h.
const Command kCommands[] = {
    {"info", runInfo,
     "info MODULE\n"
     "    the module's filter descriptors"},
    {"render", runRender,
     "render MODULE [--keys KEYS] [--frames N] --picture TIME INPUT OUTPUT [--picture ...]\n"
     "    pictures (.png .bmp .jpg), each rendered at its frame TIME, in one run\n"
     "  vfhost render MODULE [--keys KEYS] [--frames N] [--threads N] --raw WIDTHxHEIGHT [--bits 24|32] [--timed]\n"
     "             [--ring FILE] INPUT OUTPUT\n"
     "    a stream of raw bgr24 (or, --bits 32, bgra) frames (INPUT, OUTPUT a file or -), frame k at time k;\n"
     "    --timed: each input frame preceded by its time (4 bytes, little-endian); --threads: frames\n"
     "    filtered at once (default: the processor count, at most 8); --ring FILE: the frames lie in FILE,\n"
     "    a ring of frame slots, and the streams (- -) carry a slot's number (4 bytes) for each frame"},
    {"film", runFilm,
     "film MODULE PICTURE OUTPUT [--keys KEYS] [--frames N] [--fps N]\n"
     "    the filter's demonstration film of PICTURE: OUTPUT .avi, or .bgr, .raw, - for raw bgr24"},
    {"edit", runEdit,
     "edit MODULE [--keys KEYS] [--frames N] [--picture PICTURE | --raw WIDTHxHEIGHT CLIP [--frame K]] [--out FILE]\n"
     "    the filter's settings dialog over a picture or frame K of a raw bgr24 clip; OK prints\n"
     "    the edited keys (or writes them to FILE), Cancel changes nothing (exit status 3)"},
    {"bench", runBench,
     "bench MODULE [--size WIDTHxHEIGHT] [--frames N] [--buffers N] [--keys KEYS]\n"
     "    the filter's time per frame (default 200 frames of 1920x1080 through 16 buffers)\n"
     "    beside memcpy of the same frames"},
};

void printUsage() {
    printLine("usage: vfhost COMMAND ...   (vfhost --version: its version)");
    for (const Command& command : kCommands)
        printLine(std::string("  vfhost ") + command.usage);
    printLine("KEYS: \"TIME:HUE,SAT TIME:HUE,SAT ...\", times in frames (0 is the first), hue -180..180,");
    printLine("  saturation -100..100; between keys the options are interpolated. Without --keys the");
    printLine("  filter's own new keys are used, at the first and last frame of a clip of N frames");
    printLine("  (--frames, else 10). --frames N also shows progress for a stream of N frames.");
    printLine("  --keys @FILE reads the key list from FILE (for lists longer than a command line holds).");
}

// Returns a pointer into the static table, or null for a name that is not in it.
const Command* findCommand(const char* name) {
    for (const Command& command : kCommands) {
        if (std::strcmp(command.name, name) == 0)
            return &command;
    }
    return nullptr;
}

} // namespace

// The command line arrives in UTF-16, so that any file name survives it, and
// goes on in UTF-8.
int wmain(int argc, wchar_t** wideArgv) {
    useBinaryStandardStreams();
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i)
        words.push_back(utf8FromWide(wideArgv[i], wcslen(wideArgv[i])));
    // The pointers are taken only once `words` is complete: while it grows its strings may move,
    // and pointers to their characters would dangle. From here on `words` must stay unchanged
    // until the command has returned, as argv points into it.
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(&word[0]);
    // C's convention for argv: the entry after the last argument is null.
    pointers.push_back(nullptr);
    char** argv = pointers.data();

    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        printLine("vfhost " HUE_VERSION);
        return 0;
    }
    // argc is tested first, since with no argument argv[1] is the null entry. Help that was asked
    // for ends with 0; a missing command shows the same text but ends with 2, like an unknown one.
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        printUsage();
        return argc < 2 ? 2 : 0;
    }
    const Command* command = findCommand(argv[1]);
    if (command == nullptr) {
        printError(std::string("unknown command \"") + argv[1] + "\" (see: vfhost help)");
        return 2;
    }
    endFaultsWithOneLine(command->name);
    // Stays 1 when the command throws, as neither handler below sets it.
    int status = 1;
    try {
        // The command sees its own name as argv[0]: for "vfhost info MODULE" argc is 3 here, and
        // runInfo gets 2 with "info" and the module.
        status = command->run(argc - 1, argv + 1);
    } catch (const HostFailure& failure) {
        // An interrupt unwinds as a HostFailure too, so nothing is printed once the flag is up.
        if (!interrupted())
            printError(failure.what());
    } catch (const std::bad_alloc&) {
        // Reached also from places that throw bad_alloc themselves, such as encodePicture when stb
        // fails or HostKeySeq when it gets no sequence.
        printError(std::string(argv[1]) + ": out of memory (a 32-bit program has at most 4 GiB; smaller pictures "
                                          "or frames would fit)");
    }
    // A command interrupted before it finished ends here, on this thread,
    // its own threads joined and its files gone; one that finished keeps
    // its status, and so does its output.
    if (interrupted() && status != 0) {
        // This comes before commandEnded, while a waiting handler still holds back: the files are
        // gone before the program is free to end. A status of 1 from a caught failure becomes 130
        // here.
        deleteLiveTemporaryFiles();
        status = kInterruptedStatus;
    }
    // A waiting handler returns on this and leaves the status to main. Without it the handler
    // would time out after 1000 ms and could end the process with 130 even though the command had
    // succeeded. Where no handler was installed there is no event, and the call does nothing.
    commandEnded();
    return status;
}
