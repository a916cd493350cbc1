#include "linux/huesatkeys/stay_loaded.h"

#if defined(_WIN32)
#include <windows.h>

void stayLoaded() {
    // A pinned module is never unloaded; pinning twice does no harm.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&stayLoaded), &self);
}
#else
void stayLoaded() {}
#endif
