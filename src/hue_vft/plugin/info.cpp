#include <cstring>

#include "core/abi/film_request.h"
#include "core/abi/module_exports.h"
#include "core/abi/module_imports.h"
#include "core/filter/filter_proc.h"
#include "core/keys/key_proc.h"

namespace {

int32_t initKeys(KeySeq& seq) {
    for (int32_t i = 0; i < seq.count; ++i)
        std::memcpy(seq.keys[i].option, i == 0 ? &hueFirstKeyOption : &hueLaterKeyOption, sizeof(HueOption));
    return 1;
}

int32_t makeFilm(FilmRequest& request) {
    // Without a sequence of the host's, lend one of the two default options
    // for the length of the call.
    Key lentKeys[2] = {{0, const_cast<HueOption*>(&hueFirstKeyOption)},
                       {9, const_cast<HueOption*>(&hueLaterKeyOption)}};
    KeySeq lentSeq = {0, 9, 2, lentKeys, hueKeyProc};
    const bool lent = request.filmSeq == nullptr;
    if (lent)
        request.filmSeq = &lentSeq;
    const int32_t result = MakeFilm(&request, hueKeyProc, hueFilterProc, -1);
    if (lent)
        request.filmSeq = nullptr;
    return result;
}

} // namespace

extern "C" HUE_ENTRY int32_t HUE_CDECL vfGetInfo(int32_t, int32_t, int32_t kind, void* object) {
    switch (kind) {
    case INFO_INIT_KEYS:
        return initKeys(*static_cast<KeySeq*>(object));
    case INFO_MAKE_FILM:
        return makeFilm(*static_cast<FilmRequest*>(object));
    case INFO_QUERY3:
        return 20;
    default:
        return 1;
    }
}
