// Calls a procedure the way a foreign host may: with the stack aligned to 4
// bytes only. Works for cdecl and stdcall procedures alike.
#pragma once
#include <cstdint>

extern "C" uint32_t callMisaligned(const void* procedure, uint32_t misalignment, uint32_t argumentCount,
                                   const uint32_t* arguments);

// The misalignments a 4-byte aligned caller can leave: 4, 8 and 12 bytes off 16.
constexpr uint32_t kMisalignments[] = {4, 8, 12};
