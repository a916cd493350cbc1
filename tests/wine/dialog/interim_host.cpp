/*
 * Lets the module's dialog procedure run when the host library has no preview dialog of its own.
 * The constructor registers placeholder window classes and redirects three of the module's
 * imports; the destructor puts the saved addresses back. The replacement for DialogBoxParamA opens
 * the module's template with standInPreviewProc, which begins a preview run at WM_INITDIALOG,
 * forwards messages to the module's procedure and ends the run at WM_DESTROY.
 */
#include "interim_host.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "dialog/resource_ids.h"
#include "filter_module.h"
#include "host/vft32.h"
#include "import_redirect.h"
#include "plugin/preview_context.h"

namespace {

const wchar_t* const kHostClasses[] = {L"QuenFramer40", L"QuenMover40", L"KR32IconBtn"};

decltype(&DialogBoxParamA) realDialogBoxParamA = nullptr;
// The addresses found in the module's import slots, kept for the destructor. A second active
// InterimHost would overwrite them with the replacements, so there must be one at a time.
void* previousDialogBoxParamA = nullptr;
void* previousSetSlider = nullptr;
void* previousSetUpDownAttr = nullptr;

HueOption previewOption;
uint8_t previewSrc[16 * 3 * 8];
uint8_t previewDst[16 * 3 * 8];

// A 16 x 8 bottom-up preview frame, its run begun with the filter procedure.
void beginPreview(PreviewContext& context) {
    for (size_t i = 0; i < sizeof previewSrc; ++i)
        previewSrc[i] = uint8_t(i * 29 + 7);
    FrameJob& job = context.previewJob;
    job = FrameJob{};
    job.src = previewSrc;
    job.dst = previewDst;
    job.option = &previewOption;
    job.width = 16;
    job.rowBytes = 48;
    job.bytesPerPixel = 3;
    job.height = 8;
    job.stage = 1;
    // The filter procedure sees stage 1 here; the job is then left at stage 2 for the frames that
    // follow.
    context.filterProc(&job);
    job.stage = 2;
}

INT_PTR CALLBACK standInPreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* context = reinterpret_cast<PreviewContext*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        context->previewWindow = GetDlgItem(dialog, IDC_PREVIEW_PICTURE);
        beginPreview(*context);
        context->previewTime = 0;
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while no context is stored yet, and
    // are left to the default handling.
    auto* context = reinterpret_cast<PreviewContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (context == nullptr)
        return FALSE;
    // The preview run is ended before the module's procedure sees WM_DESTROY.
    if (message == WM_DESTROY) {
        context->previewJob.stage = 3;
        context->filterProc(&context->previewJob);
    }
    return context->dialogProc(dialog, message, wParam, lParam);
}

// The dialog procedure the module passes is dropped; standInPreviewProc takes its place and
// reaches the module's through the PreviewContext in `param`.
INT_PTR WINAPI standInDialogBox(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC, LPARAM param) {
    return realDialogBoxParamA(instance, name, parent, standInPreviewProc, param);
}

int32_t HUE_CDECL standInSetSlider(HWND trackbar, uint32_t range, int32_t position, int32_t lineStep,
                                   int32_t pageStep) {
    // The low word is the minimum and the high word the maximum, both signed: 0x00B4FF4C means
    // -180 to 180. A zero range moves the slider without touching its limits or steps.
    if (range != 0) {
        SendMessageA(trackbar, TBM_SETRANGEMIN, FALSE, int16_t(range & 0xFFFF));
        SendMessageA(trackbar, TBM_SETRANGEMAX, FALSE, int16_t(range >> 16));
        SendMessageA(trackbar, TBM_SETLINESIZE, 0, lineStep);
        SendMessageA(trackbar, TBM_SETPAGESIZE, 0, pageStep);
    }
    SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
    return 1;
}

int32_t HUE_CDECL standInSetUpDownAttr(HWND dialog, int32_t upDownId, uint32_t range, int32_t buddyId,
                                       int32_t position) {
    HWND upDown = GetDlgItem(dialog, upDownId);
    // Here the words are the other way round, maximum low and minimum high: 0xFF4C00B4 means -180
    // to 180. The range goes first because the control clamps the position to it.
    if (range != 0)
        SendMessageA(upDown, UDM_SETRANGE32, int16_t(range >> 16), int16_t(range & 0xFFFF));
    if (buddyId != 0)
        SendMessageA(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, buddyId)), 0);
    SendMessageA(upDown, UDM_SETPOS32, 0, position);
    return 1;
}

void registerPlaceholderClasses() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    for (const wchar_t* name : kHostClasses) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        // A global class can be found by a dialog that hue.vft creates, although the test program
        // registers it.
        windowClass.style = CS_GLOBALCLASS;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name;
        RegisterClassExW(&windowClass);
    }
}

} // namespace

bool InterimHost::hostDialogAvailable() {
    // The answer is kept from the first call, since the placeholders are later registered under
    // the same names and would look like the library's own.
    static const bool available = [] {
        // Our library's controls, if it has them, are registered by the time it is loaded.
        WNDCLASSEXW info = {sizeof info};
        return GetClassInfoExW(nullptr, kHostClasses[0], &info) != FALSE;
    }();
    return available;
}

InterimHost::InterimHost() {
    if (hostDialogAvailable())
        return;
    active_ = true;
    registerPlaceholderClasses();
    HMODULE module = hueModule().module;
    realDialogBoxParamA = reinterpret_cast<decltype(&DialogBoxParamA)>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "DialogBoxParamA"));
    previousDialogBoxParamA =
        redirectImport(module, "user32.dll", "DialogBoxParamA", reinterpret_cast<void*>(standInDialogBox));
    previousSetSlider = redirectImport(module, "Vft32.dll", "SetSlider", reinterpret_cast<void*>(standInSetSlider));
    previousSetUpDownAttr =
        redirectImport(module, "Vft32.dll", "SetUpDownAttr", reinterpret_cast<void*>(standInSetUpDownAttr));
}

InterimHost::~InterimHost() {
    if (!active_)
        return;
    HMODULE module = hueModule().module;
    redirectImport(module, "user32.dll", "DialogBoxParamA", previousDialogBoxParamA);
    redirectImport(module, "Vft32.dll", "SetSlider", previousSetSlider);
    redirectImport(module, "Vft32.dll", "SetUpDownAttr", previousSetUpDownAttr);
}
