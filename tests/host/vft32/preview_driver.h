// Drives the settings dialog as a user would, from inside its modal loop: a
// thread timer (which the dialog's own loop dispatches) runs a script once
// the dialog is up, so SendMessage from it runs the dialog's handlers at once.
// Every message that the host's PreviewDlgProc passes on to the context's
// dialog procedure is recorded with the host fields of the context as they
// were at that moment.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/abi/action_request.h"
#include "core/abi/key_selection.h"
#include "core/abi/preview_context.h"
#include "core/abi/vft32_host.h"
#include "host_fixture.h"
#include "module_film_procs.h"

// One message that reached the context's dialog procedure.
struct PassedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The context's host fields when it arrived.
    HWND previewWindow;
    HueOption* jobOption;
    RowTables* jobRowTables;
    int32_t jobWidth, jobHeight;
    uint32_t previewTime;
    Key* currentKey;
    // With item 230: the KeySelection's words when it arrived.
    KeySelection selection;
};

struct DialogSession {
    HWND dialog = nullptr;
    PreviewContext* context = nullptr;
    DLGPROC filterProc = nullptr; // the procedure the messages go on to; null: a stand-in
    std::vector<PassedMessage> passed;

    HWND item(int id) const { return GetDlgItem(dialog, id); }
    std::string text(int id) const;
    KeySeq& workSeq() const { return *context->request.keySeq; }

    // The passed messages from `mark` (a size of `passed`) on, of one kind.
    std::vector<PassedMessage> since(size_t mark, UINT message) const;
    // Commands for item `id` among them.
    std::vector<PassedMessage> commandsSince(size_t mark, int id) const;

    void click(int id, int x, int y) const; // left button down and up at client x, y
    void clickButton(int id) const;         // BM_CLICK
    void keyDown(int id, UINT key) const;   // WM_KEYDOWN to the item
    // The x of key `index` on the key strip, and the mover's x for a position.
    int keyX(int32_t index) const;
    int moverRight() const;
    uint32_t moverPosition() const;
    // The colour the screen shows at client x, y of item `id`.
    COLORREF pixel(int id, int x, int y) const;

    void pump(DWORD milliseconds) const;
    bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds) const;
    void end(int id) const { clickButton(id); }
};

typedef std::function<void(DialogSession&)> DialogScript;

// vfAction with ACTION_EDIT on `request`, the script run in the dialog. The
// module's dialog procedure gets every message, recorded on its way.
int32_t runEditAction(ActionRequest& request, const DialogScript& script, DialogSession* session = nullptr);

// Dialog 100 of hue.vft run directly with PreviewDlgProc and `context`; the
// context's dialog procedure is a stand-in that records and ends the dialog
// with OK or Cancel as a filter's does.
INT_PTR runPreviewDialog(PreviewContext& context, const DialogScript& script, DialogSession* session = nullptr);

// A context as the module's edit action builds it, on the working sequence `seq`.
PreviewContext moduleLikeContext(KeySeq* seq);

// A dialog test on a sequence of three keys (kThreeKeys) that the test's own
// SetUp makes after this one: the test must leave the library's records as it
// found them once the sequence is deleted.
class ThreeKeyDialogTest : public ::testing::Test {
protected:
    static const std::vector<KeySpec> kThreeKeys; // 0: -10,-10; 15: 0,0; 30: 10,10
    void SetUp() override;                        // the module's procedures caught and the library's counts taken
    void TearDown() override;                     // seq deleted and the counts compared

    Vft32Counts before = {};
    KeySeq* seq = nullptr;
    DialogSession session;
};
