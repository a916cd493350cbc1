// The module's filter procedure.
#pragma once
#include "core/abi/frame_job.h"

// Results: 0 nothing done (no block, or a frame the filter refuses), 1 done,
// 2 out of memory at begin or a null frame address (also the string id).
extern "C" HUE_ENTRY int32_t HUE_CDECL hueFilterProc(FrameJob* job);
