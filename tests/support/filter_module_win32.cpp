/*
 * Loads hue.vft the first time hueModule is called and looks up its procedures by name. A failed
 * load prints the Windows error code and ends the test program, so callers receive a record whose
 * module handle is never null.
 */
#include "filter_module.h"

#include <cstdio>
#include <cstdlib>

const FilterModule& hueModule() {
    static const FilterModule loaded = [] {
        FilterModule m;
        m.module = LoadLibraryA("hue.vft");
        if (m.module == nullptr) {
            std::fprintf(stderr, "cannot load hue.vft: error %lu\n", GetLastError());
            std::abort();
        }
        m.vfExpress =
            reinterpret_cast<FilterModule::ExpressProc>(reinterpret_cast<void*>(GetProcAddress(m.module, "vfExpress")));
        m.vfAction =
            reinterpret_cast<FilterModule::ActionProc>(reinterpret_cast<void*>(GetProcAddress(m.module, "vfAction")));
        m.vfGetInfo =
            reinterpret_cast<FilterModule::InfoProc>(reinterpret_cast<void*>(GetProcAddress(m.module, "vfGetInfo")));
        return m;
    }();
    return loaded;
}
