// The built hue.vft, loaded the way a host loads it, with its exports.
#pragma once
#include <windows.h>

#include <cstdint>

struct ActionRequest;

struct FilterModule {
    typedef int32_t(__cdecl* ExpressProc)(void* buffer);
    typedef int32_t(__cdecl* ActionProc)(int32_t unused, ActionRequest* request);
    typedef int32_t(__cdecl* InfoProc)(int32_t unused1, int32_t unused2, int32_t kind, void* object);

    HMODULE module = nullptr;
    ExpressProc vfExpress = nullptr;
    ActionProc vfAction = nullptr;
    InfoProc vfGetInfo = nullptr;
};

// hue.vft from the test program's directory, loaded once for the process.
const FilterModule& hueModule();
