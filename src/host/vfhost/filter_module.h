// A filter module loaded the way the host loads one: LoadLibrary, then its
// three exports by name, then its descriptors.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/abi/action_request.h"
#include "core/abi/filter_descriptor.h"

struct LoadedModule {
    typedef int32_t(__cdecl* ExpressProc)(void* buffer);
    typedef int32_t(__cdecl* ActionProc)(int32_t unused, ActionRequest* request);
    typedef int32_t(__cdecl* InfoProc)(int32_t unused1, int32_t unused2, int32_t kind, void* object);

    std::string path;
    HMODULE handle = nullptr;
    ExpressProc vfExpress = nullptr;
    ActionProc vfAction = nullptr;
    InfoProc vfGetInfo = nullptr;
    std::vector<FilterDescriptor> descriptors; // at least one
};

// The largest option record the host makes for a filter.
constexpr int32_t kMaxOptionSize = 65536;

// Loads the module at `path` for the rest of the process. Fails, naming the
// path, for a file that cannot be loaded, lacks an export, offers no filter
// or describes a filter the host cannot hold options for.
const LoadedModule& loadFilterModule(const std::string& path);

// The module's message callback: what it shows (in the ANSI code page) is
// kept, in UTF-8, for the command's report.
int32_t __cdecl keepModuleMessage(int32_t kind, int32_t flags, const char* text, int32_t extra);

// The messages kept on this thread since its last call, joined into one
// line; cleared.
std::string takeModuleMessages();
