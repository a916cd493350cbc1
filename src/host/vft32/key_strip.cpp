// The key strip (QuenFramer40): the keys of a sequence as marks along its
// time span, the current key highlighted, the preview time as a red cursor.
// A click reports the key under it (or none) to the parent.
#include <windows.h>

#include <cstdlib>

#include "core/abi/key_selection.h"
#include "host/vft32/control_window.h"
#include "host/vft32/controls.h"

namespace {

struct KeyStrip {
    const KeySeq* seq = nullptr; // the sequence shown; its keys are read at every paint
    int32_t current = -1;        // index of the current key, -1 for none
    uint32_t time = 0;           // the cursor's time
    KeySelection pick = {};      // what the last click found, handed to the parent
};

// The drawing area: inside the sunken edge, with room at both ends for the
// half of a key mark that lies beyond its time.
struct StripLayout {
    RECT inner;
    int left, right; // x of time 0 and of the last time
    int axisY;       // the time line
};

constexpr int kEdge = 2;
constexpr int kMarkHalfWidth = 3;

StripLayout layoutOf(HWND window) {
    StripLayout layout;
    GetClientRect(window, &layout.inner);
    InflateRect(&layout.inner, -kEdge, -kEdge);
    layout.left = layout.inner.left + kMarkHalfWidth + 1;
    layout.right = layout.inner.right - kMarkHalfWidth - 2;
    layout.axisY = layout.inner.bottom - 5;
    return layout;
}

int32_t keyNearest(const KeySeq* seq, const StripLayout& layout, int x) {
    if (seq == nullptr || seq->keys == nullptr)
        return -1;
    const uint32_t last = sequenceLastTime(seq);
    int32_t best = -1;
    int bestDistance = KEYSTRIP_PICK_DISTANCE + 1;
    for (int32_t i = 0; i < seq->count; ++i) {
        const int distance = std::abs(timeToAxisX(seq->keys[i].time, last, layout.left, layout.right) - x);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void fillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    RECT rect = {left, top, right, bottom};
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// A key: a post from the top to the time line, topped by a small block.
void drawKeyMark(HDC dc, const StripLayout& layout, int x, COLORREF colour) {
    const int top = layout.inner.top + 2;
    fillRect(dc, x - kMarkHalfWidth, top, x + kMarkHalfWidth + 1, top + 5, colour);
    fillRect(dc, x, top + 5, x + 1, layout.axisY, colour);
}

void paintStrip(HWND window, HDC target, const KeyStrip& strip) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = CreateCompatibleDC(target);
    HBITMAP canvas = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(dc, canvas);

    const bool enabled = IsWindowEnabled(window) != FALSE;
    const StripLayout layout = layoutOf(window);
    fillRect(dc, 0, 0, client.right, client.bottom, GetSysColor(enabled ? COLOR_WINDOW : COLOR_3DFACE));
    DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
    const COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    fillRect(dc, layout.left, layout.axisY, layout.right + 1, layout.axisY + 1, GetSysColor(COLOR_3DSHADOW));

    const KeySeq* seq = strip.seq;
    if (seq != nullptr && seq->keys != nullptr) {
        const uint32_t last = sequenceLastTime(seq);
        for (int32_t i = 0; i < seq->count; ++i) {
            if (i == strip.current)
                continue;
            drawKeyMark(dc, layout, timeToAxisX(seq->keys[i].time, last, layout.left, layout.right), ink);
        }
        // The current key last, so that it shows above its neighbours.
        if (strip.current >= 0 && strip.current < seq->count)
            drawKeyMark(dc, layout, timeToAxisX(seq->keys[strip.current].time, last, layout.left, layout.right),
                        GetSysColor(enabled ? COLOR_HIGHLIGHT : COLOR_GRAYTEXT));
        const int cursor = timeToAxisX(strip.time, last, layout.left, layout.right);
        fillRect(dc, cursor, layout.inner.top, cursor + 1, layout.inner.bottom,
                 enabled ? RGB(220, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
        fillRect(dc, cursor - 2, layout.axisY - 1, cursor + 3, layout.axisY + 2,
                 enabled ? RGB(220, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
    }

    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(canvas);
    DeleteDC(dc);
}

void reportClick(HWND window, KeyStrip& strip, int x) {
    const StripLayout layout = layoutOf(window);
    const int32_t index = keyNearest(strip.seq, layout, x);
    strip.pick = KeySelection{};
    strip.pick.keyIndex = index;
    if (index >= 0) {
        strip.pick.pickedTime = strip.seq->keys[index].time;
        strip.pick.option = strip.seq->keys[index].option;
    } else {
        strip.pick.pickedTime = axisXToTime(x, sequenceLastTime(strip.seq), layout.left, layout.right);
    }
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), KEYSTRIP_PICKED),
                 reinterpret_cast<LPARAM>(&strip.pick));
}

} // namespace

LRESULT CALLBACK keyStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeyStrip* strip = controlState<KeyStrip>(window);
    switch (message) {
    case KEYSTRIP_SETSEQ:
        if (strip != nullptr) {
            strip->seq = reinterpret_cast<const KeySeq*>(lParam);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case KEYSTRIP_SETCURRENT:
        if (strip != nullptr && strip->current != static_cast<int32_t>(wParam)) {
            strip->current = static_cast<int32_t>(wParam);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case KEYSTRIP_SETTIME:
        if (strip != nullptr && strip->time != static_cast<uint32_t>(wParam)) {
            strip->time = static_cast<uint32_t>(wParam);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case KEYSTRIP_GETKEYX: {
        const int32_t index = static_cast<int32_t>(wParam);
        if (strip == nullptr || strip->seq == nullptr || strip->seq->keys == nullptr || index < 0 ||
            index >= strip->seq->count)
            return -1;
        const StripLayout layout = layoutOf(window);
        return timeToAxisX(strip->seq->keys[index].time, sequenceLastTime(strip->seq), layout.left, layout.right);
    }
    case WM_LBUTTONDOWN:
        if (strip != nullptr)
            reportClick(window, *strip, static_cast<short>(LOWORD(lParam)));
        return 0;
    default:
        break;
    }
    return controlDefaultProc<KeyStrip>(window, message, wParam, lParam, paintStrip);
}
