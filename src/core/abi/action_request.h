// The request block of vfAction and the host's message callback.
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/abi/option.h"

// Always called with 1, 0, a zero-terminated ANSI text, 0; the result is not used.
typedef int32_t(HUE_CDECL* MessageProc)(int32_t kind, int32_t flags, const char* text, int32_t extra);

enum : int32_t {
    ACTION_EDIT = 0,
    ACTION_BEGIN = 1,
    ACTION_FRAME = 2,
    ACTION_END = 3,
    ACTION_COMPARE = 4,
};

struct ActionRequest {
    int32_t action;                 // action code
    int32_t frameMode;              // copied into the job
    HWND parent;                    // owner of the settings dialog
    uint32_t frameModeGate;         // copied into the job
    uint32_t word16;                // host's
    uint32_t word20;                // host's
    uint32_t span;                  // above 1: interpolate
    uint32_t frameTime;             // 0x1C
    uint32_t compareTime;           // 0x20
    KeySeq* keySeq;                 // 0x24
    MessageProc messageProc;        // 0x28
    uint32_t word44;                // host's
    const BITMAPINFOHEADER* format; // 0x30
    uint8_t* srcBits;               // 0x34
    uint32_t word56;                // host's
    uint8_t* dstBits;               // 0x3C
    void* instanceData;             // the run's RowTables block
    uint32_t word68;                // host's
    uint32_t word72;                // host's
};

static_assert(sizeof(ActionRequest) == 76, "ActionRequest size");
HUE_ASSERT_LAYOUT(ActionRequest, action, 0x00);
HUE_ASSERT_LAYOUT(ActionRequest, frameMode, 0x04);
HUE_ASSERT_LAYOUT(ActionRequest, parent, 0x08);
HUE_ASSERT_LAYOUT(ActionRequest, frameModeGate, 0x0C);
HUE_ASSERT_LAYOUT(ActionRequest, span, 0x18);
HUE_ASSERT_LAYOUT(ActionRequest, frameTime, 0x1C);
HUE_ASSERT_LAYOUT(ActionRequest, compareTime, 0x20);
HUE_ASSERT_LAYOUT(ActionRequest, keySeq, 0x24);
HUE_ASSERT_LAYOUT(ActionRequest, messageProc, 0x28);
HUE_ASSERT_LAYOUT(ActionRequest, format, 0x30);
HUE_ASSERT_LAYOUT(ActionRequest, srcBits, 0x34);
HUE_ASSERT_LAYOUT(ActionRequest, dstBits, 0x3C);
HUE_ASSERT_LAYOUT(ActionRequest, instanceData, 0x40);
HUE_ASSERT_LAYOUT(ActionRequest, word72, 0x48);
