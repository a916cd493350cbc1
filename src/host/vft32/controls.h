// The custom controls of the settings dialog: the key strip, the position
// mover and the icon buttons, and the messages the preview dialog drives them
// with. The classes are registered for the whole process (CS_GLOBALCLASS)
// before the first dialog is made: the dialog is created with the filter
// module's instance, which finds only global classes of other modules.
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/abi/option.h"

#define KEY_STRIP_CLASS "QuenFramer40"
#define POSITION_MOVER_CLASS "QuenMover40"
#define ICON_BUTTON_CLASS "KR32IconBtn"

// Registers the three classes, with the library's instance, unless they are
// there already; true when all three are there. The host program calls it
// (vft32RegisterDialogClasses) before it asks a module for its dialog, and
// the preview dialog at its first message, which comes before the dialog's
// items are made, for a host that does not. Any thread may call it.
bool registerControlClasses();

// ---- Key strip (QuenFramer40) -------------------------------------------
// Shows the keys of a sequence along its time span, 0 to endTime, the
// current key filled, and the preview time as a cursor line.
enum : UINT {
    KEYSTRIP_SETSEQ = WM_USER + 100, // lParam: the KeySeq shown, read at every paint; null for none
    KEYSTRIP_SETCURRENT,             // wParam: index of the current key, or -1
    KEYSTRIP_SETTIME,                // wParam: the time the cursor shows
    KEYSTRIP_GETKEYX,                // wParam: a key's index; returns the x of its mark, or -1
};
// A click tells the parent with WM_COMMAND, MAKEWPARAM(id, KEYSTRIP_PICKED)
// and lParam the strip's KeySelection: pickedTime the time under the click, option
// the clicked key's option record (null when none), keyIndex the clicked key
// or -1 for a click away from every key. The strip itself changes nothing.
constexpr WORD KEYSTRIP_PICKED = 1;
// How near (in pixels) a click must come to a key to pick it.
constexpr int KEYSTRIP_PICK_DISTANCE = 4;

// ---- Position mover (QuenMover40) ---------------------------------------
// A thumb on a groove for a position from 0 to a last position. Clicking and
// dragging move it and send WM_HSCROLL to the parent: SB_THUMBTRACK for every
// change while the button is down, SB_THUMBPOSITION at its release; the arrow
// keys, Page Up/Down, Home and End send SB_LINE*, SB_PAGE*, SB_LEFT, SB_RIGHT.
// HIWORD(wParam) carries the low 16 bits of the position, lParam the mover;
// MOVER_GETPOS gives the whole position.
enum : UINT {
    MOVER_SETRANGE = WM_USER + 110, // lParam: the last position
    MOVER_SETPOS,                   // wParam: the position, kept within 0..last; sends nothing
    MOVER_GETPOS,                   // returns the position
};

// ---- Icon buttons (KR32IconBtn) -----------------------------------------
// The window text lists the button's images (see icon_text.h), cut from
// bitmaps of the dialog's instance. A button with one image is a push button;
// one with two images toggles at every click between its first image (up)
// and its second (down). A click, and BM_CLICK, send WM_COMMAND BN_CLICKED to
// the parent; BM_GETCHECK and BM_SETCHECK read and set a toggle's state.

// ---- Time axis shared by the strip and the mover ------------------------
// The last time a sequence spans: its endTime, or a later last key's time.
inline uint32_t sequenceLastTime(const KeySeq* seq) {
    if (seq == nullptr)
        return 0;
    uint32_t last = seq->endTime;
    if (seq->keys != nullptr && seq->count > 0 && seq->keys[seq->count - 1].time > last)
        last = seq->keys[seq->count - 1].time;
    return last;
}

// The x of `time` on an axis from `left` (time 0) to `right` (time `last`).
inline int timeToAxisX(uint32_t time, uint32_t last, int left, int right) {
    if (last == 0 || right <= left)
        return left;
    if (time > last)
        time = last;
    return left +
           static_cast<int>((static_cast<uint64_t>(time) * static_cast<uint64_t>(right - left) + last / 2) / last);
}

// The time at `x` on that axis, kept within 0..last.
inline uint32_t axisXToTime(int x, uint32_t last, int left, int right) {
    if (x <= left || right <= left)
        return 0;
    if (x >= right)
        return last;
    const uint64_t width = static_cast<uint64_t>(right - left);
    return static_cast<uint32_t>((static_cast<uint64_t>(x - left) * last + width / 2) / width);
}
