/*
 * Runs the module's edit action on a key sequence and drives the modal dialog it opens from a
 * test's script. runEditAction publishes its state through the global active pointer, because the
 * hook, timer and dialog callbacks have no parameter of their own for it. The hook catches the
 * dialog's WM_INITDIALOG and swaps in the recording procedure, then a thread timer fires in the
 * modal loop and runs the script. The script acts through DialogUnderTest, whose methods send
 * messages to the dialog and its controls on that same thread.
 */
#include "edit_session.h"

#include <commctrl.h>

#include <cstdio>

#include "ansi_text.h"
#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_calls.h"

namespace {

// Lives on runEditAction's stack. The script and options are borrowed from its caller, so they
// must stay alive until vfAction returns.
struct ActiveRun {
    DialogUnderTest dialog;
    const std::function<void(DialogUnderTest&)>* script = nullptr;
    const EditRunOptions* options = nullptr;
    EditRun run;
    int callDepth = 0;
    int messageDepth = 0;
};

// Null outside a run. The recording procedure uses it unchecked, so it must stay set for as long
// as the dialog can call that procedure.
ActiveRun* active = nullptr;

INT_PTR CALLBACK recordingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogUnderTest& d = active->dialog;
    const int depth = active->callDepth++;
    const INT_PTR result = d.dialogProc(window, message, wParam, lParam);
    --active->callDepth;
    // Stored after the procedure returns, so a nested call comes before the one that caused it: a
    // depth 0 call that provokes another leaves depth 1 first, then depth 0.
    d.calls.push_back(DialogCall{message, wParam, lParam, result, depth});
    return result;
}

// Finds the settings dialog as it receives WM_INITDIALOG, takes its context
// and puts the recorder between the host's dialog and the module's procedure.
LRESULT CALLBACK initDialogHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The null window test lets only the first match through. lParam is about to be read as a
    // PreviewContext, so it must not be 0, and the hue edit box tells this dialog from others on
    // the thread.
    if (code == HC_ACTION && active != nullptr && active->dialog.window == nullptr && sent->message == WM_INITDIALOG &&
        sent->lParam != 0 && GetDlgItem(sent->hwnd, IDC_HUE_EDIT) != nullptr) {
        auto* context = reinterpret_cast<PreviewContext*>(sent->lParam);
        active->dialog.window = sent->hwnd;
        active->dialog.context = context;
        // The module's procedure is saved before the field is overwritten below, or the recorder
        // would end up calling itself.
        active->dialog.dialogProc = context->dialogProc;
        if (active->options->beforeInit)
            active->options->beforeInit(sent->hwnd, context->dialogProc);
        context->dialogProc = recordingDialogProc;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Answers from the recorded module calls, so a script may clear that log only before it ends the
// dialog.
bool moduleEndedDialog() {
    return moduleCalls().count("EndDialog") != 0;
}

void CALLBACK startScript(HWND, UINT, UINT_PTR id, DWORD) {
    // Thread timers repeat, and one start is enough.
    KillTimer(nullptr, id);
    if (active == nullptr || active->run.scriptRan || active->dialog.window == nullptr)
        return;
    // Set before the script is called, because the script may pump messages and so come back here.
    active->run.scriptRan = true;
    (*active->script)(active->dialog);
    // A script that leaves the dialog open has it cancelled.
    if (!moduleEndedDialog())
        active->dialog.command(IDCANCEL, BN_CLICKED);
    if (!moduleEndedDialog()) {
        std::fprintf(stderr, "the dialog did not end on Cancel\n");
        // Last resort that lets the modal loop finish, so that vfAction returns and the test does
        // not hang.
        EndDialog(active->dialog.window, IDCANCEL);
    }
}

int32_t HUE_CDECL sessionMessageProc(int32_t kind, int32_t flags, const char* text, int32_t extra) {
    recordMessage(kind, flags, text, extra);
    if (active == nullptr)
        return 0;
    // A message can arrive while onMessage is still handling an earlier one. The depth is then 2,
    // and deepestMessage keeps the highest value reached.
    ++active->messageDepth;
    if (active->messageDepth > active->run.deepestMessage)
        active->run.deepestMessage = active->messageDepth;
    if (active->options->onMessage)
        active->options->onMessage(active->dialog, text);
    --active->messageDepth;
    return 0;
}

} // namespace

std::string DialogUnderTest::text(int id) const {
    // Text beyond 255 bytes is cut. The zeroed buffer gives an empty string when there is nothing
    // to read.
    char buffer[256] = {};
    GetWindowTextA(item(id), buffer, sizeof buffer);
    return buffer;
}

int32_t DialogUnderTest::sliderPosition(int id) const {
    return static_cast<int32_t>(SendMessageA(item(id), TBM_GETPOS, 0, 0));
}

int32_t DialogUnderTest::sliderMin(int id) const {
    return static_cast<int32_t>(SendMessageA(item(id), TBM_GETRANGEMIN, 0, 0));
}

int32_t DialogUnderTest::sliderMax(int id) const {
    return static_cast<int32_t>(SendMessageA(item(id), TBM_GETRANGEMAX, 0, 0));
}

int32_t DialogUnderTest::upDownPosition(int id) const {
    return static_cast<int32_t>(SendMessageA(item(id), UDM_GETPOS32, 0, 0));
}

INT_PTR DialogUnderTest::callModule(UINT message, WPARAM wParam, LPARAM lParam) const {
    return dialogProc(window, message, wParam, lParam);
}

LRESULT DialogUnderTest::send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendMessageA(window, message, wParam, lParam);
}

LRESULT DialogUnderTest::command(int id, int code, LPARAM lParam) const {
    // A real notification carries the control's handle, so 0 is replaced by it. To send a true 0,
    // use send or callModule.
    if (lParam == 0)
        lParam = reinterpret_cast<LPARAM>(item(id));
    return send(WM_COMMAND, MAKEWPARAM(id, code), lParam);
}

void DialogUnderTest::setText(int id, const char* value) const {
    SetWindowTextA(item(id), value);
}

void DialogUnderTest::typeChars(int id, const char* chars) const {
    HWND box = item(id);
    for (const char* c = chars; *c != '\0'; ++c) {
        // The length is read again for each character, since the dialog's handlers may have
        // rewritten the text after the last one.
        const LRESULT end = SendMessageA(box, WM_GETTEXTLENGTH, 0, 0);
        SendMessageA(box, EM_SETSEL, end, end);
        SendMessageA(box, WM_CHAR, static_cast<unsigned char>(*c), 1);
    }
}

void DialogUnderTest::focus(int id) const {
    SetFocus(item(id));
}

void DialogUnderTest::moveSlider(int id, int32_t position) const {
    SendMessageA(item(id), TBM_SETPOS, TRUE, position);
    // TBM_SETPOS does not notify the parent, so the scroll message is sent by hand. The position
    // travels as 16 bits: -90 becomes 0xFFA6.
    send(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position & 0xFFFF), reinterpret_cast<LPARAM>(item(id)));
}

void DialogUnderTest::tickEditTimer() const {
    TIMERPROC proc = lastEditTimerProc();
    if (proc != nullptr)
        proc(window, WM_TIMER, reinterpret_cast<UINT_PTR>(context), GetTickCount());
}

void DialogUnderTest::pump(DWORD milliseconds) const {
    pumpUntil([] { return false; }, milliseconds);
}

// Checks the condition before the first wait and after each emptying of the queue, so a condition
// that already holds gives true even with 0 milliseconds.
bool DialogUnderTest::pumpUntil(const std::function<bool()>& done, DWORD milliseconds) const {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32
        // milliseconds.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        MSG message;
        // The queue is emptied completely, because the wait above does not wake for messages that
        // were already seen and left there.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Counted before IsDialogMessageA, which may dispatch the message itself. The edit
            // timer's identifier is the context's address.
            if (message.message == WM_TIMER && message.hwnd == window &&
                message.wParam == reinterpret_cast<UINT_PTR>(context))
                ++editTimerTicks;
            if (IsDialogMessageA(window, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return true;
}

std::vector<DialogCall> DialogUnderTest::callsSince(size_t mark, UINT message) const {
    std::vector<DialogCall> found;
    for (size_t i = mark; i < calls.size(); ++i)
        if (calls[i].message == message)
            found.push_back(calls[i]);
    return found;
}

EditRun runEditAction(KeySeq* seq, const std::function<void(DialogUnderTest&)>& script, const EditRunOptions& options) {
    // As the host program does before it asks for the dialog; without the
    // classes the dialog cannot be created.
    if (vft32RegisterDialogClasses() != 1)
        std::fprintf(stderr, "the host library's control classes cannot be registered\n");
    ModuleCallRecorder recorder;
    // Cleared here and not at the end, so a test can still read both logs after the run.
    moduleCalls().clear();
    messageLog() = MessageLog{};

    ActiveRun run;
    run.script = &script;
    run.options = &options;
    // Set before the hook and timer exist and reset after both are gone, since their callbacks
    // read it.
    active = &run;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, initDialogHook, nullptr, GetCurrentThreadId());
    const UINT_PTR starter = SetTimer(nullptr, 0, 10, startScript);

    ActionRequest request = {};
    request.action = ACTION_EDIT;
    request.keySeq = seq;
    request.messageProc = sessionMessageProc;
    // Blocks until the dialog has ended; the hook, the script and the message procedure all run
    // inside this call.
    run.run.result = hueModule().vfAction(0, &request);

    // Matters when the dialog never came up and startScript had no chance to kill the timer.
    KillTimer(nullptr, starter);
    UnhookWindowsHookEx(hook);
    active = nullptr;
    return run.run;
}

std::string decimal(int32_t value) {
    return std::to_string(value);
}

HostSeq::~HostSeq() {
    if (seq != nullptr)
        deleteKeySeq(seq);
}

std::string hueRangeMessage() {
    return bytesInCodePage(L"色相改變必須在 -180 和 180 度之間。");
}

std::string satRangeMessage() {
    return bytesInCodePage(L"飽和度改變必須在 -100 和 100 之間。");
}
