// The module's own key and filter procedures, as it hands them to the host
// library, and a sequence made with its key procedure, as a host holds one
// once the module has edited it.
#pragma once
#include <vector>

#include "core/abi/frame_job.h"
#include "core/abi/option.h"
#include "host_fixture.h"

struct FilmProcs {
    KeyProc keyProc = nullptr;
    FilterProc filterProc = nullptr;
};

// Caught once, from the module's demonstration-film request with its import
// of MakeFilm redirected.
const FilmProcs& moduleFilmProcs();

// A sequence whose option records the library makes through the module's own
// key procedure, with the keys' shifts.
KeySeq* newModuleKeySeq(const std::vector<KeySpec>& keys);
