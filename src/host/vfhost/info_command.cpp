// vfhost info: what a filter module says about its filters.
#include <cstdio>

#include "host/vfhost/command_args.h"
#include "host/vfhost/commands.h"
#include "host/vfhost/console_text.h"
#include "host/vfhost/filter_module.h"

namespace {

// A text field of the descriptor, in the ANSI code page, up to its zero or
// the end of the field; in UTF-8 for the terminal.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return utf8FromAnsi(field, N);
}

std::string hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

} // namespace

int runInfo(int argc, char** argv) {
    CommandArgs args(argc, argv);
    const std::string path = args.take("the filter module");
    if (!args.done())
        args.unexpected();
    const LoadedModule& module = loadFilterModule(path);
    const size_t count = module.descriptors.size();
    printLine(path + ": " + std::to_string(count) + (count == 1 ? " filter" : " filters"));
    for (size_t i = 0; i < count; ++i) {
        const FilterDescriptor& d = module.descriptors[i];
        printLine("filter " + std::to_string(i));
        printLine("  ident:           " + fieldText(d.ident));
        printLine("  name:            " + fieldText(d.name));
        printLine("  menu name:       " + fieldText(d.menuName));
        printLine("  group:           " + fieldText(d.groupName));
        printLine("  group menu name: " + fieldText(d.groupMenuName));
        printLine("  version:         " + hex32(d.version));
        printLine("  option size:     " + std::to_string(d.optionSize));
        printLine("  spare:           " + std::to_string(d.spare));
        printLine("  host code:       " + std::to_string(d.hostCode));
    }
    return 0;
}
