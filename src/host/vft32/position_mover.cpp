// The position mover (QuenMover40): a thumb on a groove that the user drags
// or clicks to a position from 0 to the last position. The parent hears of
// every move by WM_HSCROLL, as from a trackbar.
#include <windows.h>

#include "host/vft32/control_window.h"
#include "host/vft32/controls.h"

namespace {

// The state of one control window. Setting the range, setting the position and moveTo all clamp,
// which keeps position within last for painting and for the parent's queries.
struct PositionMover {
    uint32_t last = 0;     // the largest position
    uint32_t position = 0; // 0..last
    bool dragging = false; // the left button went down on the control and is held
};

constexpr int kThumbHalfWidth = 4;

// The x of position 0 and of the last position: the thumb's middle at either end.
void axisOf(HWND window, int& left, int& right) {
    RECT client;
    GetClientRect(window, &client);
    // In a client area 200 wide the axis runs from 4 to 195. At 195 the thumb covers 191 to 199,
    // so it just fits at both ends.
    left = client.left + kThumbHalfWidth;
    right = client.right - kThumbHalfWidth - 1;
}

// The message has only 16 bits for the position, so 70000 arrives as 4464. A parent with longer
// ranges asks for the full value with MOVER_GETPOS, as the preview dialog does.
void notifyParent(HWND window, const PositionMover& mover, WORD code) {
    SendMessageA(GetParent(window), WM_HSCROLL, MAKEWPARAM(code, mover.position & 0xFFFF),
                 reinterpret_cast<LPARAM>(window));
}

// Moves to `position` (kept within range) and tells the parent when it changed.
void moveTo(HWND window, PositionMover& mover, uint64_t position, WORD code, bool notifyAlways) {
    // The comparison is made in 64 bits before narrowing, so one step right from 4294967295 is
    // clamped instead of wrapping to 0.
    const uint32_t kept = position > mover.last ? mover.last : static_cast<uint32_t>(position);
    const bool changed = kept != mover.position;
    // Stored before the parent is told, because SendMessageA returns only after the parent has
    // handled the message, and the parent may read the position back meanwhile.
    mover.position = kept;
    if (changed)
        InvalidateRect(window, nullptr, FALSE);
    if (changed || notifyAlways)
        notifyParent(window, mover, code);
}

void moveToX(HWND window, PositionMover& mover, int x, WORD code, bool notifyAlways) {
    int left, right;
    axisOf(window, left, right);
    moveTo(window, mover, axisXToTime(x, mover.last, left, right), code, notifyAlways);
}

// Everything is drawn into a bitmap and copied over in one step, so the erased background never
// shows as flicker while dragging.
void paintMover(HWND window, HDC target, const PositionMover& mover) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = CreateCompatibleDC(target);
    HBITMAP canvas = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(dc, canvas);

    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    int left, right;
    axisOf(window, left, right);
    const int middle = (client.top + client.bottom) / 2;
    RECT groove = {left - 1, middle - 2, right + 2, middle + 2};
    DrawEdge(dc, &groove, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);

    const int x = timeToAxisX(mover.position, mover.last, left, right);
    RECT thumb = {x - kThumbHalfWidth, client.top + 1, x + kThumbHalfWidth + 1, client.bottom - 1};
    if (IsWindowEnabled(window)) {
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    } else {
        DrawEdge(dc, &thumb, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE | BF_FLAT);
    }
    if (GetFocus() == window) {
        RECT focus = client;
        DrawFocusRect(dc, &focus);
    }

    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The bitmap must be out of the device context before it is deleted, since GDI does not delete
    // a selected one.
    SelectObject(dc, oldBitmap);
    DeleteObject(canvas);
    DeleteDC(dc);
}

bool handleKey(HWND window, PositionMover& mover, WPARAM key) {
    // A page is a tenth of the range but at least 1, so that short ranges still move: 250 gives
    // 25, and 7 gives 1.
    const uint64_t page = mover.last / 10 > 0 ? mover.last / 10 : 1;
    const uint64_t at = mover.position;
    switch (key) {
    case VK_LEFT:
        moveTo(window, mover, at > 0 ? at - 1 : 0, SB_LINELEFT, true);
        break;
    case VK_RIGHT:
        moveTo(window, mover, at + 1, SB_LINERIGHT, true);
        break;
    case VK_PRIOR:
        // Compared before subtracting, because the unsigned difference would wrap to a huge value
        // and land on the last position.
        moveTo(window, mover, at > page ? at - page : 0, SB_PAGELEFT, true);
        break;
    case VK_NEXT:
        moveTo(window, mover, at + page, SB_PAGERIGHT, true);
        break;
    case VK_HOME:
        moveTo(window, mover, 0, SB_LEFT, true);
        break;
    case VK_END:
        moveTo(window, mover, mover.last, SB_RIGHT, true);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace

LRESULT CALLBACK positionMoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PositionMover* mover = controlState<PositionMover>(window);
    switch (message) {
    // A shorter range pulls the position down with it. The parent gets no message for this, nor
    // for MOVER_SETPOS, so it can set both while handling a move without starting a loop.
    case MOVER_SETRANGE:
        if (mover != nullptr) {
            mover->last = static_cast<uint32_t>(lParam);
            if (mover->position > mover->last)
                mover->position = mover->last;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case MOVER_SETPOS:
        if (mover != nullptr) {
            const uint32_t wanted = static_cast<uint32_t>(wParam);
            const uint32_t kept = wanted > mover->last ? mover->last : wanted;
            if (kept != mover->position) {
                mover->position = kept;
                InvalidateRect(window, nullptr, FALSE);
            }
        }
        return 0;
    case MOVER_GETPOS:
        return mover != nullptr ? static_cast<LRESULT>(mover->position) : 0;
    case WM_GETDLGCODE:
        // Without this the dialog manager would use the arrow keys to move between controls, and
        // handleKey would not see them.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
        if (mover != nullptr) {
            SetFocus(window);
            // Capture keeps moves and the button release coming here when the pointer leaves the
            // control.
            SetCapture(window);
            mover->dragging = true;
            // The cast keeps the sign: left of the window the coordinate is negative, and 0xFFFB
            // must be read as -5, not 65531.
            moveToX(window, *mover, static_cast<short>(LOWORD(lParam)), SB_THUMBTRACK, true);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (mover != nullptr && mover->dragging)
            moveToX(window, *mover, static_cast<short>(LOWORD(lParam)), SB_THUMBTRACK, false);
        return 0;
    case WM_LBUTTONUP:
        if (mover != nullptr && mover->dragging) {
            // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED before it returns. The
            // move that follows always notifies, so the parent learns that the drag has ended even
            // if the position stayed the same.
            mover->dragging = false;
            ReleaseCapture();
            moveToX(window, *mover, static_cast<short>(LOWORD(lParam)), SB_THUMBPOSITION, true);
        }
        return 0;
    // Another window may take the capture in mid-drag. The drag then ends where it is, without an
    // SB_THUMBPOSITION message.
    case WM_CAPTURECHANGED:
        if (mover != nullptr)
            mover->dragging = false;
        return 0;
    case WM_KEYDOWN:
        if (mover != nullptr && handleKey(window, *mover, wParam))
            return 0;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    default:
        break;
    }
    return controlDefaultProc<PositionMover>(window, message, wParam, lParam, paintMover);
}
