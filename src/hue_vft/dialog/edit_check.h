// The check of a typed value: when an edit box loses the focus, and every
// EDIT_CHECK_INTERVAL milliseconds while it holds it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/abi/conventions.h"
#include "hue_vft/dialog/param_rows.h"

struct PreviewContext;

constexpr UINT EDIT_CHECK_INTERVAL = 2500;

// Passes when box `editId` holds a number within the row's range. Otherwise
// shows the row's message through the context's messageProc (loaded into
// `text`), writes the current key's stored value back into the box and gives
// `box` the focus. True when the check passed.
bool checkEditValue(HWND dialog, int32_t editId, const ParamRow& row, const PreviewContext& context, char* text,
                    size_t textSize, HWND box);

// EN_SETFOCUS and EN_KILLFOCUS of edit box 210 or 211; both return TRUE.
INT_PTR onEditSetFocus(HWND dialog, PreviewContext& context, int32_t editId);
INT_PTR onEditKillFocus(HWND dialog, PreviewContext& context, int32_t r);

// The edit timer's procedure; the event identifier is the context's address.
extern "C" HUE_ENTRY void CALLBACK hueEditTimerProc(HWND dialog, UINT message, UINT_PTR eventId, DWORD time);
