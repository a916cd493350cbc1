/*
 * Runs a modal dialog and a test's script in the same thread. A hook picks up the dialog at
 * WM_INITDIALOG and sees that recordingProc stands before the filter's procedure; a timer,
 * dispatched by the dialog's own loop, starts the script once the window is visible. recordingProc
 * notes each message with a copy of the context's fields, then passes it on or, without a filter
 * procedure, ends the dialog itself. These callbacks have no parameter for the session and find it
 * through the global `run`, which driven sets before the dialog opens and puts back afterwards.
 */
#include "preview_driver.h"

#include <cstring>

#include "core/abi/module_imports.h"
#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "host/vft32/controls.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"

namespace {

// ---- one run ----

struct Run {
    DialogSession* session = nullptr;
    const DialogScript* script = nullptr;
    // Set before the script starts: KillTimer does not take back a WM_TIMER already queued, and
    // the script's own pumping could otherwise start it a second time.
    bool scriptRan = false;
    UINT_PTR startTimer = 0, rescueTimer = 0;
    HHOOK hook = nullptr;
};
Run* run = nullptr;

// Has to be longer than the slowest script: three waits of 5000 ms and three pauses of 300 in the
// play test come to 15.9 s.
constexpr UINT kRescueMs = 30000;

INT_PTR CALLBACK recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogSession& s = *run->session;
    PassedMessage m = {};
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    const PreviewContext* c = message == WM_INITDIALOG ? reinterpret_cast<PreviewContext*>(lParam) : s.context;
    if (c != nullptr) {
        m.previewWindow = c->previewWindow;
        m.jobOption = c->previewJob.option;
        m.jobRowTables = c->previewJob.rowTables;
        m.jobWidth = c->previewJob.width;
        m.jobHeight = c->previewJob.height;
        m.previewTime = c->previewTime;
        m.currentKey = c->currentKey;
    }
    // The record behind lParam is copied now, since a stored pointer would later show whatever has
    // been written there since.
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_KEY_STRIP && lParam != 0)
        m.selection = *reinterpret_cast<const KeySelection*>(lParam);
    // Recorded before it is passed on, so that messages the filter's handler sends in turn are
    // listed after the one that caused them.
    s.passed.push_back(m);
    if (s.filterProc != nullptr)
        return s.filterProc(dialog, message, wParam, lParam);
    // The stand-in ends the dialog as a filter's procedure does.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Before the dialog's procedure sees WM_INITDIALOG: take the context and put
// the recorder between the host's dialog and the filter's procedure.
LRESULT CALLBACK beforeMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && run != nullptr && run->session->dialog == nullptr) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        char className[16] = {};
        if (message->message == WM_INITDIALOG && message->lParam != 0 &&
            GetClassNameA(message->hwnd, className, sizeof className) > 0 && std::strcmp(className, "#32770") == 0) {
            DialogSession& s = *run->session;
            s.dialog = message->hwnd;
            s.context = reinterpret_cast<PreviewContext*>(message->lParam);
            // runPreviewDialog has put the recorder in already. Saving it as filterProc would make
            // recordingProc call itself without end.
            if (s.context->dialogProc != recordingProc) {
                s.filterProc = s.context->dialogProc;
                s.context->dialogProc = recordingProc;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK startScript(HWND, UINT, UINT_PTR, DWORD) {
    if (run == nullptr || run->scriptRan || run->session->dialog == nullptr || !IsWindowVisible(run->session->dialog))
        return;
    KillTimer(nullptr, run->startTimer);
    run->startTimer = 0;
    run->scriptRan = true;
    (*run->script)(*run->session);
    // A script that left the dialog open would hang the program.
    if (IsWindow(run->session->dialog))
        PostMessageA(run->session->dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// Ends the dialog directly, not by a command, so it works even if the procedure ignores Cancel. It
// too depends on messages being dispatched, by the dialog's loop or a pumping script.
void CALLBACK rescue(HWND, UINT, UINT_PTR, DWORD) {
    if (run != nullptr && run->session->dialog != nullptr && IsWindow(run->session->dialog))
        EndDialog(run->session->dialog, IDCANCEL);
}

template <typename Call>
INT_PTR driven(DialogSession& session, const DialogScript& script, Call call) {
    Run here;
    here.session = &session;
    here.script = &script;
    Run* outer = run;
    run = &here;
    // The hook must be in place before `call`, because WM_INITDIALOG arrives inside it; the thread
    // id keeps other threads' windows out.
    here.hook = SetWindowsHookExA(WH_CALLWNDPROC, beforeMessage, nullptr, GetCurrentThreadId());
    here.startTimer = SetTimer(nullptr, 0, 20, startScript);
    here.rescueTimer = SetTimer(nullptr, 0, kRescueMs, rescue);
    const INT_PTR result = call();
    KillTimer(nullptr, here.rescueTimer);
    // Non-zero only if the script did not start, for instance because no dialog came up.
    if (here.startTimer != 0)
        KillTimer(nullptr, here.startTimer);
    UnhookWindowsHookEx(here.hook);
    // Restored before the leftovers are dispatched: a late tick must not find `here`, which is
    // about to go out of scope.
    run = outer;
    MSG stray;
    while (PeekMessageA(&stray, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&stray);
    return result;
}

} // namespace

std::string DialogSession::text(int id) const {
    char buffer[256] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

std::vector<PassedMessage> DialogSession::since(size_t mark, UINT message) const {
    std::vector<PassedMessage> found;
    for (size_t i = mark; i < passed.size(); ++i)
        if (passed[i].message == message)
            found.push_back(passed[i]);
    return found;
}

std::vector<PassedMessage> DialogSession::commandsSince(size_t mark, int id) const {
    std::vector<PassedMessage> found;
    for (const PassedMessage& m : since(mark, WM_COMMAND))
        if (LOWORD(m.wParam) == id)
            found.push_back(m);
    return found;
}

void DialogSession::click(int id, int x, int y) const {
    HWND window = item(id);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void DialogSession::clickButton(int id) const {
    SendMessageA(item(id), BM_CLICK, 0, 0);
}

void DialogSession::keyDown(int id, UINT key) const {
    SendMessageA(item(id), WM_KEYDOWN, key, 0);
    // Bits 30 and 31 mark the key as down before and now released, as in a real WM_KEYUP.
    SendMessageA(item(id), WM_KEYUP, key, 0xC0000000);
}

int DialogSession::keyX(int32_t index) const {
    return static_cast<int>(SendMessageA(item(IDC_KEY_STRIP), KEYSTRIP_GETKEYX, static_cast<WPARAM>(index), 0));
}

int DialogSession::moverRight() const {
    RECT client;
    GetClientRect(item(IDC_POSITION_MOVER), &client);
    return client.right - 1;
}

uint32_t DialogSession::moverPosition() const {
    return static_cast<uint32_t>(SendMessageA(item(IDC_POSITION_MOVER), MOVER_GETPOS, 0, 0));
}

COLORREF DialogSession::pixel(int id, int x, int y) const {
    HWND window = item(id);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

void DialogSession::pump(DWORD milliseconds) const {
    pumpUntil([] { return false; }, milliseconds);
}

bool DialogSession::pumpUntil(const std::function<bool()>& done, DWORD milliseconds) const {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (done())
            return true;
        // Unsigned subtraction holds across the wrap of GetTickCount: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. The condition is tested first, so it is tried at least once even with a
        // limit of 0.
        if (GetTickCount() - start >= milliseconds)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

int32_t runEditAction(ActionRequest& request, const DialogScript& script, DialogSession* session) {
    DialogSession own;
    DialogSession& s = session != nullptr ? *session : own;
    // As the host program does before it asks the module for its dialog.
    if (vft32RegisterDialogClasses() != 1)
        return -1;
    return static_cast<int32_t>(driven(s, script, [&] { return INT_PTR(hueModule().vfAction(0, &request)); }));
}

INT_PTR runPreviewDialog(PreviewContext& context, const DialogScript& script, DialogSession* session) {
    DialogSession own;
    DialogSession& s = session != nullptr ? *session : own;
    context.dialogProc = recordingProc;
    s.filterProc = nullptr;
    // The dialog procedure registers the classes itself, at its first message.
    return driven(s, script, [&] {
        return DialogBoxParamA(hueModule().module, MAKEINTRESOURCEA(IDD_HUE_SETTINGS), nullptr, PreviewDlgProc,
                               reinterpret_cast<LPARAM>(&context));
    });
}

// `seq` needs at least one key, since the first one is read here. The context points into its key
// array and does not own it, so the sequence must outlive the dialog.
PreviewContext moduleLikeContext(KeySeq* seq) {
    PreviewContext context = {};
    context.request = editRequest(seq);
    context.module = hueModule().module;
    context.optionSize = HUE_OPTION_SIZE;
    context.currentKey = seq->keys;
    context.workOption = &context.optionBuffer;
    context.keyProc = moduleFilmProcs().keyProc;
    context.filterProc = moduleFilmProcs().filterProc;
    seq->keyProc = moduleFilmProcs().keyProc;
    context.optionBuffer = *seq->keys[0].option;
    return context;
}

const std::vector<KeySpec> ThreeKeyDialogTest::kThreeKeys = {{0, -10, -10}, {15, 0, 0}, {30, 10, 10}};

void ThreeKeyDialogTest::SetUp() {
    ASSERT_NE(moduleFilmProcs().keyProc, nullptr);
    vft32GetCounts(&before);
}

// The sequence is deleted before counting, so that each dialog test doubles as a check that
// records, key arrays and sequences all return to their starting numbers.
void ThreeKeyDialogTest::TearDown() {
    vft32DeleteKeySeq(seq);
    Vft32Counts after;
    vft32GetCounts(&after);
    EXPECT_EQ(after.optionRecords, before.optionRecords);
    EXPECT_EQ(after.keyArrays, before.keyArrays);
    EXPECT_EQ(after.sequences, before.sequences);
}
