// The host's side of a filter's settings dialog: PreviewDlgProc's state for
// one open dialog, shared with the preview's timer.
//
// The dialog shows one still picture (the host's, or a generated one) as the
// source, and beside it the preview: the picture filtered with the options
// in force at the preview time. Times are frame numbers of the clip, shown as
// "hh:mm:ss:ff" at 30 frames a second (time_code.h). The preview time moves
// with the position mover, with a click on the key strip, and while playing:
// both play buttons start and stop one playback, since the source and the
// preview show the same clip at the same time. The key button makes the key
// in force at the preview time current; the lock button keeps the keys as
// they are (the strip then only moves the time, and Add and the key button
// are disabled).
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/abi/key_selection.h"
#include "core/abi/preview_context.h"
#include "host/vft32/preview_picture.h"

struct PreviewDialog {
    HWND dialog = nullptr;
    PreviewContext* context = nullptr; // the filter's, from WM_INITDIALOG
    PreviewDialog* outer = nullptr;    // a dialog that was open before this one

    HWND sourceArea = nullptr, previewArea = nullptr; // items 220 and 221
    HWND keyStrip = nullptr, mover = nullptr;         // items 230 and 231
    HWND keyTime = nullptr, previewTime = nullptr;    // time codes 288 and 289
    HWND playSource = nullptr, playPreview = nullptr; // play buttons 291 and 292
    HWND lock = nullptr, keyButton = nullptr, addButton = nullptr;

    Picture source;                   // the picture at the areas' size; the preview job's source
    PixelBuffer<uint8_t> previewBits; // the preview job's destination
    HueOption previewOption = {};     // the record the preview job's option field names
    int32_t currentIndex = -1;        // the current key's index; -1 when no key is current
    bool playing = false;             // a play button is down
    bool timerRunning = false;
    bool keysLocked = false;     // the lock button is down
    KeySelection selection = {}; // handed with item 230 to the filter's dialog procedure
    char helpText[64] = {};      // handed with item 295
};

// The settings dialog open at the moment (the innermost), or null.
PreviewDialog* openPreviewDialog();

// Fills the preview job's option with the options in force at the preview
// time, filters the picture and repaints the preview at once.
void renderPreview(PreviewDialog& preview);

// Shows the preview time in the time codes, the key strip and (unless it
// moved itself) the mover.
void showPreviewTime(PreviewDialog& preview, HWND movedBy);

// The preview's play timer: one frame a tick.
constexpr UINT_PTR PREVIEW_TIMER_ID = 0x5650;
void setPlaying(PreviewDialog& preview, bool playing);
// One tick: the next frame, from the last back to 0.
void advancePreview(PreviewDialog& preview);
// Ends the timer for good when the dialog goes.
void stopPreviewTimer(PreviewDialog& preview);
