#include "host/vfhost/filter_module.h"

#include <cstring>
#include <memory>

#include "host/vfhost/console_text.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/output_file.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/system_error_text.h"

namespace {

// Beyond any module's filter table: a count above it is not a count.
constexpr int32_t kMaxDescriptors = 256;

// A module calls back on the thread that called it: each thread keeps what
// its own calls were told, so that workers rendering at once never mix or
// race over their reports.
std::string& keptMessages() {
    thread_local std::string messages;
    return messages;
}

template <typename Proc>
Proc exportNamed(HMODULE handle, const char* name, const std::string& path) {
    FARPROC proc = GetProcAddress(handle, name);
    if (proc == nullptr)
        fail(path + ": not a filter module (it has no export " + name + ")");
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(proc));
}

} // namespace

const LoadedModule& loadFilterModule(const std::string& path) {
    static std::unique_ptr<LoadedModule> loaded;
    if (loaded && loaded->path == path)
        return *loaded;
    // The module's own folder is searched for what it imports; the host
    // library it imports is already loaded, and the module shares it.
    const std::wstring widePath = wideFromUtf8(path);
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetErrorMode(oldMode);
    if (handle == nullptr) {
        if (SearchPathW(nullptr, widePath.c_str(), nullptr, 0, nullptr, nullptr) == 0)
            fail(path + ": no such filter module");
        fail(path + ": not a filter module (it cannot be loaded: " + systemErrorText(error) + ")");
    }
    auto module = std::make_unique<LoadedModule>();
    module->path = path;
    module->handle = handle;
    module->vfExpress = exportNamed<LoadedModule::ExpressProc>(handle, "vfExpress", path);
    module->vfAction = exportNamed<LoadedModule::ActionProc>(handle, "vfAction", path);
    module->vfGetInfo = exportNamed<LoadedModule::InfoProc>(handle, "vfGetInfo", path);

    const int32_t count = module->vfExpress(nullptr);
    if (count < 1 || count > kMaxDescriptors)
        fail(path + ": not a filter module (it offers " + std::to_string(count) + " filters)");
    module->descriptors.assign(static_cast<size_t>(count), FilterDescriptor{});
    module->vfExpress(module->descriptors.data());
    for (const FilterDescriptor& d : module->descriptors) {
        if (d.optionSize < 1 || d.optionSize > kMaxOptionSize)
            fail(path + ": not a filter module (a filter with options of " + std::to_string(d.optionSize) + " bytes)");
    }
    loaded = std::move(module);
    return *loaded;
}

int32_t __cdecl keepModuleMessage(int32_t, int32_t, const char* text, int32_t) {
    if (text == nullptr)
        return 0;
    std::string& messages = keptMessages();
    if (!messages.empty())
        messages += ' ';
    for (char c : utf8FromAnsi(text, 4096))
        messages += c == '\r' || c == '\n' ? ' ' : c; // the report stays one line
    return 0;
}

std::string takeModuleMessages() {
    std::string messages;
    messages.swap(keptMessages());
    return messages;
}
