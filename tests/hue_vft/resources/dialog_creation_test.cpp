/*
 * Lets the real dialog manager build the settings dialog from the module's template and inspects
 * the windows that result. registerHostClasses() has to come first, since creation fails when a
 * class named by the template is unknown. CreatedDialog then creates the dialog under a thread
 * hook that notes in requestedClasses which class each child was asked for, and destroys it when
 * it goes out of scope. The tests compare children, texts and tab order with fixed lists, and they
 * need a desktop or display on which windows can be made.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "filter_module.h"
#include "hue_vft/dialog/resource_ids.h"

namespace {

// The host's own control classes, as plain windows: enough for the dialog
// manager to build every item of the template.
const wchar_t* const kHostClasses[] = {L"QuenFramer40", L"QuenMover40", L"KR32IconBtn"};

// Both tests call this in one process, so finding a class already registered counts as success. An
// ASSERT in here leaves only this function; the caller goes on and stops at its own check of the
// window.
void registerHostClasses() {
    // These two flags bring in the trackbar and the up-down control, which the template also
    // names.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    for (const wchar_t* name : kHostClasses) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_GLOBALCLASS; // the dialog is made with the module's instance
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name;
        if (!RegisterClassExW(&windowClass)) {
            ASSERT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS)) << "registering a host class";
        }
    }
}

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the initial focus, and FALSE leaves
// other messages to its default handling. Nothing is filled in, so the tests see the controls as
// the template made them.
INT_PTR CALLBACK quietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// The class name of every window made while the dialog is created, as the
// dialog manager hands it to CreateWindowEx, by item id: what a control's
// creation sees.
std::map<int, std::wstring> requestedClasses;

LRESULT CALLBACK recordRequestedClass(int code, WPARAM window, LPARAM info) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(info)->lpcs;
        const int id = int(reinterpret_cast<INT_PTR>(create->hMenu));
        // For a child window hMenu carries the control id; for the dialog itself it would be a
        // menu, so that one is left out. Children that share an id, as the two group boxes do,
        // overwrite each other's entry.
        if (create->style & WS_CHILD) {
            // The class may be an atom instead of a string, and then it must not be read as a
            // pointer: atom 130 would be stored as "#130".
            requestedClasses[id] = IS_INTRESOURCE(create->lpszClass)
                                       ? L"#" + std::to_wstring(LOWORD(reinterpret_cast<ULONG_PTR>(create->lpszClass)))
                                       : std::wstring(create->lpszClass);
        }
    }
    return CallNextHookEx(nullptr, code, window, info);
}

struct CreatedDialog {
    HWND window = nullptr;
    CreatedDialog() {
        requestedClasses.clear();
        // Limited to the current thread, which is the one creating the dialog, so windows made by
        // other threads are not recorded.
        HHOOK hook = SetWindowsHookExW(WH_CBT, recordRequestedClass, nullptr, GetCurrentThreadId());
        window =
            CreateDialogParamW(hueModule().module, MAKEINTRESOURCEW(IDD_HUE_SETTINGS), nullptr, quietDialogProc, 0);
        // Saved before the hook is removed, since that call may change the last error; it is put
        // back below so that the tests can print why the creation failed.
        const DWORD error = GetLastError();
        if (hook != nullptr)
            UnhookWindowsHookEx(hook);
        SetLastError(error);
    }
    ~CreatedDialog() {
        if (window != nullptr)
            DestroyWindow(window);
    }
};

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring textOf(HWND window) {
    wchar_t text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

// The dialog manager builds the template from the module's instance, once
// the host's classes are registered, and asks for the host's and the common
// controls' classes by their names exactly as the template spells them.
TEST(SettingsDialogCreation, TheDialogManagerBuildsEveryItem) {
    registerHostClasses();
    CreatedDialog dialog;
    ASSERT_NE(dialog.window, nullptr) << "CreateDialogParam failed, error " << GetLastError()
                                      << " (a window needs an X display: set DISPLAY)";
    EXPECT_EQ(textOf(dialog.window), L"色相和飽和度");
    EXPECT_FALSE(IsWindowVisible(dialog.window)) << "the template carries no WS_VISIBLE";

    struct Child {
        int id;
        const wchar_t* windowClass;
        // Null for the trackbars and up-downs, whose text is not compared.
        const wchar_t* text;
        bool byName; // the template names the class instead of giving its ordinal
    };
    // GetClassName gives the name as the class was registered, hence "Static", "Edit" and "Button"
    // in this spelling.
    const Child children[] = {
        {IDC_SOURCE_PICTURE, L"Static", L"", false},
        {IDC_KEY_STRIP, L"QuenFramer40", L"", true},
        {IDC_SOURCE_TIME, L"Static", L"00:00:00:00", false},
        {IDC_KEY_BUTTON, L"KR32IconBtn", L"400,64,0,16,15;", true},
        {IDC_LOCK, L"KR32IconBtn", L"400,32,0,16,15;400,48,0,16,15", true},
        {IDC_PLAY_SOURCE, L"KR32IconBtn", L"400,0,0,16,15;400,16,0,16,15", true},
        {IDC_PREVIEW_PICTURE, L"Static", L"", false},
        {IDC_POSITION_MOVER, L"QuenMover40", L"", true},
        {IDC_PREVIEW_TIME, L"Static", L"00:00:00:00", false},
        {IDC_PLAY_PREVIEW, L"KR32IconBtn", L"400,0,0,16,15;400,16,0,16,15", true},
        {IDC_HUE_LABEL, L"Static", L"色相(&U): (-180..180) 度", false},
        {IDC_HUE_SLIDER, TRACKBAR_CLASSW, nullptr, true},
        {IDC_HUE_EDIT, L"Edit", L"", false},
        {IDC_HUE_UPDOWN, UPDOWN_CLASSW, nullptr, true},
        {IDC_SAT_LABEL, L"Static", L"飽和度(&S): (-100..100)", false},
        {IDC_SAT_SLIDER, TRACKBAR_CLASSW, nullptr, true},
        {IDC_SAT_EDIT, L"Edit", L"", false},
        {IDC_SAT_UPDOWN, UPDOWN_CLASSW, nullptr, true},
        {IDOK, L"Button", L"確定", false},
        {IDCANCEL, L"Button", L"取消", false},
        {IDC_ADD_KEY, L"Button", L"新增(&A)...", false},
        {IDC_HELP_BUTTON, L"Button", L"說明(&H)", false},
    };
    for (const Child& child : children) {
        HWND window = GetDlgItem(dialog.window, child.id);
        ASSERT_NE(window, nullptr) << "no item " << child.id;
        EXPECT_EQ(classOf(window), child.windowClass) << "item " << child.id;
        if (child.byName) {
            // An id the hook did not see yields an empty string here, so it shows up as a
            // mismatch. The comparison is exact, upper and lower case included.
            EXPECT_EQ(requestedClasses[child.id], child.windowClass) << "class asked for by item " << child.id;
        }
        if (child.text != nullptr) {
            EXPECT_EQ(textOf(window), child.text) << "item " << child.id;
        }
    }

    int count = 0;
    int groupBoxes = 0;
    for (HWND child = GetWindow(dialog.window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        ++count;
        // The template's id 0xFFFF can come back as it is or sign-extended to -1, so both are
        // accepted.
        if (GetDlgCtrlID(child) == 0xFFFF || GetDlgCtrlID(child) == -1)
            ++groupBoxes;
    }
    // The 22 children listed above plus the two group boxes, which have no id to look them up by.
    EXPECT_EQ(count, 24);
    EXPECT_EQ(groupBoxes, 2);
}

// Tab goes round the eight stops in template order, and back to the first.
TEST(SettingsDialogCreation, TabGoesRoundInTemplateOrder) {
    registerHostClasses();
    CreatedDialog dialog;
    ASSERT_NE(dialog.window, nullptr) << "CreateDialogParam failed, error " << GetLastError();
    // The first stop is repeated at the end, so the eighth step checks the way back round.
    const int stops[] = {IDC_HUE_SLIDER, IDC_HUE_EDIT, IDC_SAT_SLIDER,  IDC_SAT_EDIT,  IDOK,
                         IDCANCEL,       IDC_ADD_KEY,  IDC_HELP_BUTTON, IDC_HUE_SLIDER};
    HWND at = GetDlgItem(dialog.window, stops[0]);
    ASSERT_NE(at, nullptr);
    for (size_t i = 1; i < std::size(stops); ++i) {
        // FALSE means forwards. Each step starts from the control the previous one returned, so
        // the chain itself is tested.
        at = GetNextDlgTabItem(dialog.window, at, FALSE);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(GetDlgCtrlID(at), stops[i]) << "after " << stops[i - 1];
    }
}

} // namespace
