// The module's three exports.
#pragma once
#include <cstdint>

#include "core/abi/conventions.h"

struct ActionRequest;

// Null: the number of descriptors (1). A buffer of 288 bytes per descriptor:
// the descriptors are copied into it, and the result is 1.
extern "C" HUE_ENTRY int32_t HUE_CDECL vfExpress(void* buffer);

// Acts on the request: edit, begin, frame, end, compare, or a frame job for
// any other code.
extern "C" HUE_ENTRY int32_t HUE_CDECL vfAction(int32_t unused, ActionRequest* request);

// Information requests: default options, the demonstration film, a query.
extern "C" HUE_ENTRY int32_t HUE_CDECL vfGetInfo(int32_t unused1, int32_t unused2, int32_t kind, void* object);
