// What the custom controls' window procedures share: each keeps one state
// record, made at WM_NCCREATE, kept in GWLP_USERDATA and freed at
// WM_NCDESTROY, paints its whole face at WM_PAINT and repaints when it is
// enabled or disabled. A control's procedure handles its own messages and
// hands every other one to controlDefaultProc.
#pragma once
#include <windows.h>

#include <new>

// The control's record; null before WM_NCCREATE and after WM_NCDESTROY.
template <typename State>
State* controlState(HWND window) {
    return reinterpret_cast<State*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// At WM_NCCREATE; false when the record cannot be made, and the window is then
// not created (the procedure returns FALSE).
template <typename State>
bool makeControlState(HWND window) {
    State* made = new (std::nothrow) State;
    if (made == nullptr)
        return false;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    return true;
}

// At WM_NCDESTROY: no message after it finds the freed record.
template <typename State>
void releaseControlState(HWND window) {
    delete controlState<State>(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

// The messages every control answers alike, then DefWindowProcA. `paint`
// draws the whole client area, which is why nothing is erased first.
template <typename State>
LRESULT controlDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           void (*paint)(HWND window, HDC dc, const State& state)) {
    switch (message) {
    case WM_NCCREATE:
        if (!makeControlState<State>(window))
            return FALSE;
        break;
    case WM_NCDESTROY:
        releaseControlState<State>(window);
        break;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (const State* state = controlState<State>(window))
            paint(window, dc, *state);
        EndPaint(window, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
