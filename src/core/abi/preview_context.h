// The record shared by the edit action, the host's preview dialog and the
// module's dialog procedure.
#pragma once
#include <windows.h>

#include "core/abi/action_request.h"
#include "core/abi/filter_descriptor.h"
#include "core/abi/frame_job.h"

struct PreviewContext {
    ActionRequest request;        // keySeq names the working copy while editing
    HINSTANCE module;             // 0x4C
    int32_t optionSize;           // 28
    Key* currentKey;              // kept current by the host
    HueOption* workOption;        // &optionBuffer
    FilterDescriptor* descriptor; // 0x5C
    uint32_t extra;               // 0
    KeyProc keyProc;              // 0x64
    FilterProc filterProc;        // 0x68
    DLGPROC dialogProc;           // called by the host's preview dialog
    uint32_t hostWord112;         // host's
    HWND previewWindow;           // host's: the preview picture
    FrameJob previewJob;          // host's: the preview's frame job
    uint32_t hostWord172;         // host's
    uint32_t previewTime;         // host's: the time shown in the preview
    uint32_t hostWord180;         // host's
    HueOption optionBuffer;       // copy of the first key's option
};

static_assert(sizeof(PreviewContext) == 212, "PreviewContext size");
HUE_ASSERT_LAYOUT(PreviewContext, request, 0x00);
HUE_ASSERT_LAYOUT(PreviewContext, module, 0x4C);
HUE_ASSERT_LAYOUT(PreviewContext, optionSize, 0x50);
HUE_ASSERT_LAYOUT(PreviewContext, currentKey, 0x54);
HUE_ASSERT_LAYOUT(PreviewContext, workOption, 0x58);
HUE_ASSERT_LAYOUT(PreviewContext, descriptor, 0x5C);
HUE_ASSERT_LAYOUT(PreviewContext, extra, 0x60);
HUE_ASSERT_LAYOUT(PreviewContext, keyProc, 0x64);
HUE_ASSERT_LAYOUT(PreviewContext, filterProc, 0x68);
HUE_ASSERT_LAYOUT(PreviewContext, dialogProc, 0x6C);
HUE_ASSERT_LAYOUT(PreviewContext, previewWindow, 0x74);
HUE_ASSERT_LAYOUT(PreviewContext, previewJob, 0x78);
HUE_ASSERT_LAYOUT(PreviewContext, previewJob.option, 0x88);
HUE_ASSERT_LAYOUT(PreviewContext, previewTime, 0xB0);
HUE_ASSERT_LAYOUT(PreviewContext, optionBuffer, 0xB8);
