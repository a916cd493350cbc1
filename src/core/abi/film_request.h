// The host's film request; the module reads only filmSeq.
#pragma once
#include <cstdint>

#include "core/abi/option.h"

enum : int32_t {
    INFO_INIT_KEYS = 0,
    INFO_MAKE_FILM = 1,
    INFO_QUERY3 = 3,
};

struct FilmRequest {
    uint32_t word0;  // host's
    uint32_t word4;  // host's
    KeySeq* filmSeq; // the film's sequence, or null
    // The host library's own fields follow (see abi/module_imports.h).
};

HUE_ASSERT_LAYOUT(FilmRequest, filmSeq, 8);
