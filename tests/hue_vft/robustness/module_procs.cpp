#include "module_procs.h"

#include <cstring>

#include "filter_module.h"
#include "host_fixture.h"
#include "import_redirect.h"
#include "module_film_procs.h"

namespace {

ModuleProcs caught;

int32_t __cdecl catchIsSameOption(const KeySeq*, KeyProc keyProc, uint32_t, uint32_t, int32_t) {
    caught.compareKeyProc = keyProc;
    return 1;
}

// ---- the edit driver ----

struct EditRun {
    const EditScript* script = nullptr;
    EditOutcome* outcome = nullptr;
    HWND dialog = nullptr;
    HHOOK hook = nullptr;
    UINT_PTR holdTimer = 0;
    UINT_PTR rescueTimer = 0;
};
EditRun* current = nullptr;

constexpr UINT kRescueMs = 20000;

void endAsUser(HWND dialog, EditEnd end) {
    const int id = end == EditEnd::Ok ? IDOK : IDCANCEL;
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void CALLBACK holdOver(HWND, UINT, UINT_PTR, DWORD) {
    if (current == nullptr || current->dialog == nullptr)
        return;
    KillTimer(nullptr, current->holdTimer);
    current->holdTimer = 0;
    endAsUser(current->dialog, current->script->end);
}

// A dialog that does not end when asked would hang the test program.
void CALLBACK rescue(HWND, UINT, UINT_PTR, DWORD) {
    if (current == nullptr || current->dialog == nullptr)
        return;
    current->outcome->timedOut = true;
    EndDialog(current->dialog, IDCANCEL);
}

void act(HWND dialog) {
    EditRun& run = *current;
    run.dialog = dialog;
    run.outcome->dialogShown = true;
    if (run.script->inDialog != nullptr)
        run.script->inDialog(dialog, run.script->user);
    if (run.script->typeHue)
        SetDlgItemInt(dialog, 210, static_cast<UINT>(run.script->hue), TRUE);
    if (run.script->holdMs == 0)
        endAsUser(dialog, run.script->end);
    else
        run.holdTimer = SetTimer(nullptr, 0, run.script->holdMs, holdOver);
}

LRESULT CALLBACK afterMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && current != nullptr && current->dialog == nullptr) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        char className[16] = {};
        if (message->message == WM_INITDIALOG && GetClassNameA(message->hwnd, className, sizeof className) > 0 &&
            std::strcmp(className, "#32770") == 0)
            act(message->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

int32_t callDirectly(ActionRequest* request, void*) {
    return hueModule().vfAction(0, request);
}

} // namespace

const ModuleProcs& moduleProcs() {
    static const bool once = [] {
        caught.keyProc = moduleFilmProcs().keyProc;
        caught.filterProc = moduleFilmProcs().filterProc;
        ImportRedirect compare(hueModule().module, "Vft32.dll", "IsSameOption",
                               reinterpret_cast<void*>(catchIsSameOption));
        ActionRequest r = {};
        r.action = ACTION_COMPARE;
        hueModule().vfAction(0, &r);
        return true;
    }();
    (void)once;
    return caught;
}

EditOutcome runEdit(ActionRequest& request, const EditScript& script, ActionCaller call, void* callUser) {
    EditOutcome outcome;
    EditRun run;
    run.script = &script;
    run.outcome = &outcome;
    EditRun* outer = current;
    current = &run;
    run.hook = SetWindowsHookExA(WH_CALLWNDPROCRET, afterMessage, nullptr, GetCurrentThreadId());
    run.rescueTimer = SetTimer(nullptr, 0, kRescueMs, rescue);
    outcome.result = (call != nullptr ? call : callDirectly)(&request, callUser);
    KillTimer(nullptr, run.rescueTimer);
    if (run.holdTimer != 0)
        KillTimer(nullptr, run.holdTimer);
    UnhookWindowsHookEx(run.hook);
    current = outer;
    // Whatever the dialog left posted for itself goes now, not into the next test.
    MSG stray;
    while (PeekMessageA(&stray, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&stray);
    return outcome;
}

SeqSnapshot snapshotOf(const KeySeq& seq) {
    SeqSnapshot s;
    s.header = seq;
    for (int32_t i = 0; i < seq.count; ++i) {
        s.keys.push_back(seq.keys[i]);
        s.options.push_back(*seq.keys[i].option);
    }
    return s;
}

bool operator==(const SeqSnapshot& a, const SeqSnapshot& b) {
    return std::memcmp(&a.header, &b.header, sizeof a.header) == 0 && a.keys.size() == b.keys.size() &&
           std::memcmp(a.keys.data(), b.keys.data(), a.keys.size() * sizeof(Key)) == 0 &&
           std::memcmp(a.options.data(), b.options.data(), a.options.size() * sizeof(HueOption)) == 0;
}
