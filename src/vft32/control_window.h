// What the custom controls' window procedures share: each keeps one state
// record, made at WM_NCCREATE, kept in GWLP_USERDATA and freed at
// WM_NCDESTROY, and paints its whole face at WM_PAINT.
#pragma once
#include <windows.h>

#include <new>

// The control's record; null before WM_NCCREATE and after WM_NCDESTROY.
template <typename State> State* controlState(HWND window) {
    return reinterpret_cast<State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// At WM_NCCREATE; false when the record cannot be made, and the window is then
// not created (the procedure returns FALSE).
template <typename State> bool makeControlState(HWND window) {
    State* made = new (std::nothrow) State;
    if (made == nullptr)
        return false;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    return true;
}

// At WM_NCDESTROY: no message after it finds the freed record.
template <typename State> void releaseControlState(HWND window) {
    delete controlState<State>(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

// At WM_PAINT: `paint(dc)` draws the whole client area, which is why the
// controls erase nothing at WM_ERASEBKGND.
template <typename Paint> void paintControl(HWND window, Paint paint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    paint(dc);
    EndPaint(window, &ps);
}
