// One run of the edit action (vfAction with ACTION_EDIT) on a sequence of the
// host library's, in our Vft32.dll's preview dialog, driven by a script. The script runs inside the dialog's
// modal loop once the dialog is up (from a thread timer, which that loop
// dispatches), so SendMessage from it runs the dialog's handlers at once.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/abi/option.h"
#include "core/abi/preview_context.h"

// One call the host's dialog made of the context's dialog procedure.
struct DialogCall {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    INT_PTR result;
    int depth; // 0 for a call made from outside the procedure, 1 for one made while it ran, ...
};

struct DialogUnderTest {
    HWND window = nullptr;
    PreviewContext* context = nullptr;
    DLGPROC dialogProc = nullptr; // the module's, as the context named it
    std::vector<DialogCall> calls;
    mutable int editTimerTicks = 0; // the edit timer's WM_TIMER messages that pump() dispatched

    HWND item(int id) const { return GetDlgItem(window, id); }
    std::string text(int id) const;
    int32_t sliderPosition(int id) const;
    int32_t sliderMin(int id) const;
    int32_t sliderMax(int id) const;
    int32_t upDownPosition(int id) const;
    HueOption& option() const { return *context->currentKey->option; }
    KeySeq& workSeq() const { return *context->request.keySeq; }

    // The module's procedure, called directly with this dialog.
    INT_PTR callModule(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Through the host's dialog, as a control would.
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT command(int id, int code, LPARAM lParam = 0) const;

    void setText(int id, const char* text) const;    // WM_SETTEXT: one EN_CHANGE
    void typeChars(int id, const char* chars) const; // one WM_CHAR each, at the end of the text
    void focus(int id) const;
    // Sets the trackbar's position and sends its WM_HSCROLL to the dialog.
    void moveSlider(int id, int32_t position) const;
    // A tick of the module's edit timer, as the timer delivers it.
    void tickEditTimer() const;

    void pump(DWORD milliseconds) const;
    bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds) const;

    // The calls recorded from `mark` on (a mark is calls.size()).
    std::vector<DialogCall> callsSince(size_t mark, UINT message) const;
};

struct EditRunOptions {
    // Runs when the dialog is about to receive WM_INITDIALOG, with the module's procedure.
    std::function<void(HWND dialog, DLGPROC dialogProc)> beforeInit;
    // Runs inside the host's MessageProc, after the message has been logged.
    std::function<void(DialogUnderTest&, const char* text)> onMessage;
};

struct EditRun {
    int32_t result = -1;
    bool scriptRan = false;
    int deepestMessage = 0; // most MessageProc calls running at once
};

// The message procedure's calls of a run are in messageLog() (host_fixture.h).
EditRun runEditAction(KeySeq* seq, const std::function<void(DialogUnderTest&)>& script,
                      const EditRunOptions& options = {});

// The edit box's text as the module writes it and reads it.
std::string decimal(int32_t value);

// A host sequence of the library's for one test, deleted at the end.
struct HostSeq {
    KeySeq* seq;
    explicit HostSeq(KeySeq* s) : seq(s) {}
    ~HostSeq();
    HostSeq(const HostSeq&) = delete;
    HostSeq& operator=(const HostSeq&) = delete;
    Key& key(int i) const { return seq->keys[i]; }
};

// The two range messages, as the module's ANSI texts (code page 950).
std::string hueRangeMessage();
std::string satRangeMessage();
