/*
 * Obtains the module's own key and filter procedures by asking it for a demonstration film while
 * its MakeFilm import points at catchMakeFilm, which stores the two pointers and makes no film.
 * newModuleKeySeq then passes the key procedure to the host library and overwrites the shifts in
 * the records that result.
 */
#include "module_film_procs.h"

#include "core/abi/film_request.h"
#include "core/abi/module_imports.h"
#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "import_redirect.h"

namespace {

FilmProcs caught;

int32_t __cdecl catchMakeFilm(FilmRequest*, KeyProc keyProc, FilterProc filterProc, int32_t) {
    caught.keyProc = keyProc;
    caught.filterProc = filterProc;
    return 1;
}

} // namespace

const FilmProcs& moduleFilmProcs() {
    // `film` goes out of scope with this initializer, so the real MakeFilm is back before the
    // pointers are handed out.
    static const bool once = [] {
        ImportRedirect film(hueModule().module, "Vft32.dll", "MakeFilm", reinterpret_cast<void*>(catchMakeFilm));
        uint8_t request[64] = {};
        hueModule().vfGetInfo(0, 0, INFO_MAKE_FILM, request);
        return true;
    }();
    (void)once;
    return caught;
}

KeySeq* newModuleKeySeq(const std::vector<KeySpec>& keys) {
    std::vector<uint32_t> times;
    for (const KeySpec& k : keys)
        times.push_back(k.time);
    KeySeq* seq =
        vft32NewKeySeq(static_cast<int32_t>(keys.size()), times.data(), moduleFilmProcs().keyProc, HUE_OPTION_SIZE);
    if (seq == nullptr)
        return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
        seq->keys[i].option->hueShift = keys[i].hue;
        seq->keys[i].option->saturationShift = keys[i].sat;
    }
    return seq;
}
