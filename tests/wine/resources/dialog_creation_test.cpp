/*
 * Checks that the settings dialog's template can be turned into real windows, with the expected
 * items and tab order. Each test first registers plain substitutes for the host's control classes,
 * since creation fails if a class is unknown, then makes the dialog from the module's resources
 * and inspects it through window calls. The dialog is modeless and never shown, so no message loop
 * is needed, and it is destroyed when the test leaves its scope.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <string>
#include <vector>

#include "dialog/resource_ids.h"
#include "filter_module.h"

namespace {

// The host's own control classes, as plain windows: enough for the dialog
// manager to build every item of the template.
const wchar_t* const kHostClasses[] = {L"QuenFramer40", L"QuenMover40", L"KR32IconBtn"};

void registerHostClasses() {
    // Registers the trackbar and up-down classes that the sliders and spin controls are made from.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    for (const wchar_t* name : kHostClasses) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_GLOBALCLASS; // the dialog is made with the module's instance
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name;
        // The tests may share a process, so a later call can find the classes registered already;
        // that error alone is accepted.
        if (!RegisterClassExW(&windowClass)) {
            ASSERT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS)) << "registering a host class";
        }
    }
}

// TRUE for WM_INITDIALOG lets the dialog manager set the initial focus; FALSE leaves other
// messages to its default handling.
INT_PTR CALLBACK quietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// Owns the dialog for one test. The window is null if creation failed, so tests check it before
// use; destroying it destroys its child controls as well.
struct CreatedDialog {
    HWND window = nullptr;
    CreatedDialog() {
        window = CreateDialogParamW(hueModule().module, MAKEINTRESOURCEW(IDD_HUE_SETTINGS), nullptr,
                                    quietDialogProc, 0);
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
// the host's classes are registered; windres's capitalised class names find
// the classes as registered.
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
        const wchar_t* text;
    };
    // A null text is not compared, whereas L"" demands an empty one. Window text keeps the & of a
    // mnemonic, and the substitute classes simply store the template's string, so the icon buttons
    // show theirs unparsed.
    const Child children[] = {
        {IDC_SOURCE_PICTURE, L"Static", L""},
        {IDC_KEY_STRIP, L"QuenFramer40", L""},
        {IDC_SOURCE_TIME, L"Static", L"00:00:00:00"},
        {IDC_KEY_BUTTON, L"KR32IconBtn", L"400,64,0,16,15;"},
        {IDC_LOCK, L"KR32IconBtn", L"400,32,0,16,15;400,48,0,16,15"},
        {IDC_PLAY_SOURCE, L"KR32IconBtn", L"400,0,0,16,15;400,16,0,16,15"},
        {IDC_PREVIEW_PICTURE, L"Static", L""},
        {IDC_POSITION_MOVER, L"QuenMover40", L""},
        {IDC_PREVIEW_TIME, L"Static", L"00:00:00:00"},
        {IDC_PLAY_PREVIEW, L"KR32IconBtn", L"400,0,0,16,15;400,16,0,16,15"},
        {IDC_HUE_LABEL, L"Static", L"色相(&U): (-180..180) 度"},
        {IDC_HUE_SLIDER, TRACKBAR_CLASSW, nullptr},
        {IDC_HUE_EDIT, L"Edit", L""},
        {IDC_HUE_UPDOWN, UPDOWN_CLASSW, nullptr},
        {IDC_SAT_LABEL, L"Static", L"飽和度(&S): (-100..100)"},
        {IDC_SAT_SLIDER, TRACKBAR_CLASSW, nullptr},
        {IDC_SAT_EDIT, L"Edit", L""},
        {IDC_SAT_UPDOWN, UPDOWN_CLASSW, nullptr},
        {IDOK, L"Button", L"確定"},
        {IDCANCEL, L"Button", L"取消"},
        {IDC_ADD_KEY, L"Button", L"新增(&A)..."},
        {IDC_HELP_BUTTON, L"Button", L"說明(&H)"},
    };
    for (const Child& child : children) {
        HWND window = GetDlgItem(dialog.window, child.id);
        ASSERT_NE(window, nullptr) << "no item " << child.id;
        const std::wstring name = classOf(window);
        // TRUE ignores case, so STATIC matches Static; -1 marks both strings as null-terminated.
        EXPECT_EQ(CompareStringOrdinal(name.c_str(), -1, child.windowClass, -1, TRUE), CSTR_EQUAL)
            << "item " << child.id << " is a " << name;
        if (child.text != nullptr) {
            EXPECT_EQ(textOf(window), child.text) << "item " << child.id;
        }
    }

    // The table finds missing items but not extra ones, so the direct children are counted too: 22
    // listed above plus 2 group boxes make 24.
    int count = 0;
    int groupBoxes = 0;
    for (HWND child = GetWindow(dialog.window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        ++count;
        // An id of -1 reads back as 0xFFFF if it was held in 16 bits, so either form counts as a
        // group box.
        if (GetDlgCtrlID(child) == 0xFFFF || GetDlgCtrlID(child) == -1)
            ++groupBoxes;
    }
    EXPECT_EQ(count, 24);
    EXPECT_EQ(groupBoxes, 2);
}

// Tab goes round the eight stops in template order, and back to the first.
TEST(SettingsDialogCreation, TabGoesRoundInTemplateOrder) {
    registerHostClasses();
    CreatedDialog dialog;
    ASSERT_NE(dialog.window, nullptr) << "CreateDialogParam failed, error " << GetLastError();
    // The first stop is repeated at the end, so nine entries give eight steps and the last one
    // proves the wrap from IDC_HELP_BUTTON to IDC_HUE_SLIDER.
    const int stops[] = {IDC_HUE_SLIDER, IDC_HUE_EDIT, IDC_SAT_SLIDER, IDC_SAT_EDIT,
                         IDOK, IDCANCEL, IDC_ADD_KEY, IDC_HELP_BUTTON, IDC_HUE_SLIDER};
    HWND at = GetDlgItem(dialog.window, stops[0]);
    ASSERT_NE(at, nullptr);
    for (size_t i = 1; i < std::size(stops); ++i) {
        // FALSE searches forwards. The call only looks up the next stop and moves no focus, so it
        // works on a hidden dialog, and each result is the start of the next step.
        at = GetNextDlgTabItem(dialog.window, at, FALSE);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(GetDlgCtrlID(at), stops[i]) << "after " << stops[i - 1];
    }
}

} // namespace
