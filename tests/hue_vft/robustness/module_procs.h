// The module's procedures as the host library receives them, and an edit
// action driven to its end the way a user ends it. editRequest is in
// host_fixture.h, newModuleKeySeq in module_film_procs.h.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/abi/action_request.h"
#include "core/abi/frame_job.h"
#include "core/abi/option.h"
#include "host_fixture.h"
#include "module_film_procs.h"

struct ModuleProcs {
    KeyProc keyProc = nullptr;        // what the module hands to MakeFilm
    FilterProc filterProc = nullptr;  // likewise
    KeyProc compareKeyProc = nullptr; // what it hands to IsSameOption
};

// Caught once: the film's procedures from moduleFilmProcs(), the comparison's
// by redirecting the module's import of IsSameOption for one comparison.
const ModuleProcs& moduleProcs();

enum class EditEnd { Ok, Cancel };

// What the simulated user does once the settings dialog is up: optionally
// types a hue shift into edit box 210, then chooses OK or Cancel.
struct EditScript {
    EditEnd end = EditEnd::Cancel;
    bool typeHue = false;
    int32_t hue = 0;
    // Called in the dialog once it is up, before the typing and the end.
    void (*inDialog)(HWND dialog, void* user) = nullptr;
    void* user = nullptr;
    // Milliseconds the dialog stays up before it is ended (0: at once).
    UINT holdMs = 0;
};

struct EditOutcome {
    int32_t result = -1;
    bool dialogShown = false;
    bool timedOut = false; // the dialog did not end itself and was ended from outside
};

// Runs vfAction with `request` (action 0) and the script. `call`, when given,
// enters vfAction in its place (for example with a misaligned stack).
typedef int32_t (*ActionCaller)(ActionRequest* request, void* user);
EditOutcome runEdit(ActionRequest& request, const EditScript& script, ActionCaller call = nullptr,
                    void* callUser = nullptr);

// Everything of a sequence a host can see: header, keys and option bytes.
struct SeqSnapshot {
    KeySeq header = {};
    std::vector<Key> keys;
    std::vector<HueOption> options;
};
SeqSnapshot snapshotOf(const KeySeq& seq);
bool operator==(const SeqSnapshot& a, const SeqSnapshot& b);
