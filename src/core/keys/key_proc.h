// The module's key procedure and its two default option records.
#pragma once
#include "core/abi/option.h"

extern "C" HUE_ENTRY int32_t HUE_CDECL hueKeyProc(uint32_t op, uint32_t time, HueOption** target, const Key* from,
                                                  const Key* to);

extern const HueOption hueFirstKeyOption; // -10, -10: the first key of a new sequence
extern const HueOption hueLaterKeyOption; // 10, 10: every later key
