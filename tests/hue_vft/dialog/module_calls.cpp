#include "module_calls.h"

#include <algorithm>

#include "core/abi/module_imports.h"
#include "filter_module.h"
#include "import_redirect.h"

namespace {

struct Originals {
    decltype(&SetSlider) setSlider = nullptr;
    decltype(&SetUpDownAttr) setUpDownAttr = nullptr;
    decltype(&vft32CloseTimer) closeTimer = nullptr;
    decltype(&vft32OpenTimer) openTimer = nullptr;
    decltype(&SetTimer) setTimer = nullptr;
    decltype(&KillTimer) killTimer = nullptr;
    decltype(&EndDialog) endDialog = nullptr;
    decltype(&EnableWindow) enableWindow = nullptr;
} originals;

TIMERPROC editTimerProc = nullptr;

void record(const char* name, std::vector<uintptr_t> args, std::string text = {}) {
    moduleCalls().calls.push_back(ModuleCall{name, std::move(args), std::move(text)});
}

uintptr_t word(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

int32_t HUE_CDECL recordSetSlider(HWND trackbar, uint32_t range, int32_t position, int32_t lineStep, int32_t pageStep) {
    record("SetSlider", {word(trackbar), range, uintptr_t(position), uintptr_t(lineStep), uintptr_t(pageStep)});
    return originals.setSlider(trackbar, range, position, lineStep, pageStep);
}

int32_t HUE_CDECL recordSetUpDownAttr(HWND dialog, HWND upDown, uint32_t range, int32_t buddyId, int32_t position) {
    record("SetUpDownAttr", {word(dialog), word(upDown), range, uintptr_t(buddyId), uintptr_t(position)});
    return originals.setUpDownAttr(dialog, upDown, range, buddyId, position);
}

int32_t HUE_CDECL recordCloseTimer(void) {
    record("vft32CloseTimer", {});
    return originals.closeTimer();
}

int32_t HUE_CDECL recordOpenTimer(PreviewContext* context) {
    record("vft32OpenTimer", {word(context)});
    return originals.openTimer(context);
}

UINT_PTR WINAPI recordSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    record("SetTimer", {word(window), id, elapse, word(reinterpret_cast<void*>(proc))});
    editTimerProc = proc;
    if (failModuleSetTimer)
        return 0;
    return originals.setTimer(window, id, elapse, proc);
}

BOOL WINAPI recordKillTimer(HWND window, UINT_PTR id) {
    record("KillTimer", {word(window), id});
    return originals.killTimer(window, id);
}

BOOL WINAPI recordEndDialog(HWND dialog, INT_PTR result) {
    record("EndDialog", {word(dialog), uintptr_t(result)});
    return originals.endDialog(dialog, result);
}

BOOL WINAPI recordEnableWindow(HWND window, BOOL enable) {
    record("EnableWindow", {word(window), uintptr_t(enable)});
    return originals.enableWindow(window, enable);
}

BOOL WINAPI recordWinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    record("WinHelpA", {word(window), word(helpFile), command, data}, helpFile != nullptr ? helpFile : "");
    return TRUE;
}

struct Redirect {
    const char* dll;
    const char* name;
    void* replacement;
    void** original;
};

template <typename F>
void** slot(F& f) {
    return reinterpret_cast<void**>(&f);
}

const Redirect kRedirects[] = {
    {"Vft32.dll", "SetSlider", reinterpret_cast<void*>(recordSetSlider), slot(originals.setSlider)},
    {"Vft32.dll", "SetUpDownAttr", reinterpret_cast<void*>(recordSetUpDownAttr), slot(originals.setUpDownAttr)},
    {"Vft32.dll", "vft32CloseTimer", reinterpret_cast<void*>(recordCloseTimer), slot(originals.closeTimer)},
    {"Vft32.dll", "vft32OpenTimer", reinterpret_cast<void*>(recordOpenTimer), slot(originals.openTimer)},
    {"user32.dll", "SetTimer", reinterpret_cast<void*>(recordSetTimer), slot(originals.setTimer)},
    {"user32.dll", "KillTimer", reinterpret_cast<void*>(recordKillTimer), slot(originals.killTimer)},
    {"user32.dll", "EndDialog", reinterpret_cast<void*>(recordEndDialog), slot(originals.endDialog)},
    {"user32.dll", "EnableWindow", reinterpret_cast<void*>(recordEnableWindow), slot(originals.enableWindow)},
    {"user32.dll", "WinHelpA", reinterpret_cast<void*>(recordWinHelpA), nullptr},
};

} // namespace

std::vector<ModuleCall> ModuleCallLog::named(const std::string& name) const {
    std::vector<ModuleCall> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&](const ModuleCall& c) { return c.name == name; });
    return found;
}

std::vector<std::string> ModuleCallLog::sequence(const std::vector<std::string>& names) const {
    std::vector<std::string> found;
    for (const ModuleCall& c : calls)
        if (std::find(names.begin(), names.end(), c.name) != names.end())
            found.push_back(c.name);
    return found;
}

ModuleCallLog& moduleCalls() {
    static ModuleCallLog log;
    return log;
}

bool failModuleSetTimer = false;

TIMERPROC lastEditTimerProc() {
    return editTimerProc;
}

ModuleCallRecorder::ModuleCallRecorder() {
    complete_ = true;
    for (const Redirect& r : kRedirects) {
        void* previous = redirectImport(hueModule().module, r.dll, r.name, r.replacement);
        if (previous == nullptr)
            complete_ = false;
        else if (r.original != nullptr)
            *r.original = previous;
    }
}

ModuleCallRecorder::~ModuleCallRecorder() {
    failModuleSetTimer = false;
    for (const Redirect& r : kRedirects) {
        if (r.original != nullptr && *r.original != nullptr)
            redirectImport(hueModule().module, r.dll, r.name, *r.original);
    }
    // WinHelpA goes back to user32's own.
    redirectImport(hueModule().module, "user32.dll", "WinHelpA",
                   reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "WinHelpA")));
}
