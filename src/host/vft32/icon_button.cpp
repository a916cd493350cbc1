// The icon buttons (KR32IconBtn): small buttons that draw images cut from a
// bitmap of the dialog's instance, as their window text lists them. A button
// with two images toggles between them; one with one image is a push button.
#include <windows.h>

#include "host/vft32/control_window.h"
#include "host/vft32/controls.h"
#include "host/vft32/icon_text.h"
#include "host/vft32/pixel_buffer.h"

namespace {

// One image's pixels, top row first, as 0x00RRGGBB words.
struct ButtonImage {
    int width = 0, height = 0;
    PixelBuffer<uint32_t> pixels;
};

// One button's record. `pressed` is true only while `tracking` is: moves flip it during tracking,
// and losing the capture clears both.
struct IconButton {
    ButtonImage images[ICON_MAX_IMAGES];
    int imageCount = 0;
    bool checked = false;  // a toggle's state: down, showing its second image
    bool pressed = false;  // the left button is held on the button
    bool tracking = false; // the left button went down on the button
};

// The background of the images, replaced by the button's face when drawn.
constexpr uint32_t kImageBackground = 0xC0C0C0;

bool isToggle(const IconButton& button) {
    return button.imageCount >= 2;
}

// A COLORREF has red in its low byte, the image words have blue there. RGB(255, 128, 0) is
// 0x000080FF as a COLORREF and becomes 0xFF8000.
uint32_t pixelOf(COLORREF colour) {
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// Cuts `entry` out of its bitmap; false when the bitmap is missing or the
// rectangle does not lie inside it.
bool cutImage(HINSTANCE instance, const IconImage& entry, ButtonImage& image) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(entry.bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bitmap == nullptr)
        return false;
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    const int width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    // parseIconText limits each of these values to 0..32767, so the sums cannot overflow.
    bool inside = entry.x + entry.width <= width && entry.y + entry.height <= height;
    PixelBuffer<uint32_t> whole;
    if (inside)
        inside = whole.reset(static_cast<size_t>(width) * height);
    if (inside) {
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height; // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        // GetDIBits selects by scan line and not by column, so the whole bitmap is converted and
        // the rectangle cut from it below. Fewer lines than asked for count as failure.
        inside = GetDIBits(screen, bitmap, 0, height, whole.data(), &format, DIB_RGB_COLORS) == height;
        ReleaseDC(nullptr, screen);
    }
    DeleteObject(bitmap);
    if (!inside || !image.pixels.reset(static_cast<size_t>(entry.width) * entry.height))
        return false;
    image.width = entry.width;
    image.height = entry.height;
    // The top byte is masked off so that pixels compare equal to kImageBackground. For an entry at
    // x 16, y 0, 16 wide, in a bitmap 32 wide, row 1 column 0 is read from whole[48] and stored in
    // pixels[16].
    for (int row = 0; row < entry.height; ++row)
        for (int column = 0; column < entry.width; ++column)
            image.pixels[static_cast<size_t>(row) * entry.width + column] =
                whole[static_cast<size_t>(entry.y + row) * width + entry.x + column] & 0xFFFFFF;
    return true;
}

// Reads the window text and cuts its images from the dialog's instance, where
// the dialog's template and its bitmaps are.
void loadImages(HWND window, IconButton& button) {
    // Ample for a valid list: an entry takes at most 29 characters, so two with their semicolons
    // take 60.
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    IconImage entries[ICON_MAX_IMAGES];
    const int count = parseIconText(text, entries, ICON_MAX_IMAGES);
    HWND parent = GetParent(window);
    HINSTANCE instance =
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent != nullptr ? parent : window, GWLP_HINSTANCE));
    button.imageCount = 0;
    for (int i = 0; i < count; ++i) {
        if (!cutImage(instance, entries[i], button.images[i]))
            break;
        button.imageCount = i + 1;
    }
    if (button.imageCount < count)
        button.imageCount = 0; // a button with half its images would toggle wrongly
}

void drawImage(HDC dc, const ButtonImage& image, int x, int y, bool enabled, COLORREF face) {
    // Works on a copy, because the stored image must keep its background colour and original
    // shades for the next paint, when the face or the enabled state may differ.
    PixelBuffer<uint32_t> shown;
    if (!shown.assign(image.pixels.data(), image.pixels.size()))
        return; // the face stays plain
    const uint32_t facePixel = pixelOf(face);
    const uint32_t grayed = pixelOf(GetSysColor(COLOR_GRAYTEXT));
    // Background turns into the face first. On a disabled button the rest is split by brightness:
    // 0x404040 sums to 192, below 384, and becomes gray text; 0xFFFFFF sums to 765 and vanishes
    // into the face.
    for (uint32_t& pixel : shown) {
        if (pixel == kImageBackground)
            pixel = facePixel;
        else if (!enabled)
            pixel = ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) < 3 * 128 ? grayed : facePixel;
    }
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = image.width;
    format.bmiHeader.biHeight = -image.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, x, y, image.width, image.height, 0, 0, 0, image.height, shown.data(), &format,
                      DIB_RGB_COLORS);
}

void paintButton(HWND window, HDC dc, const IconButton& button) {
    RECT client;
    GetClientRect(window, &client);
    const bool down = button.pressed || button.checked;
    const bool enabled = IsWindowEnabled(window) != FALSE;
    const COLORREF face = GetSysColor(button.checked && !button.pressed ? COLOR_3DLIGHT : COLOR_3DFACE);
    HBRUSH faceBrush = CreateSolidBrush(face);
    FillRect(dc, &client, faceBrush);
    DeleteObject(faceBrush);
    DrawEdge(dc, &client, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    if (button.imageCount > 0) {
        // The image follows `checked` alone, so a toggle held down keeps its present image until
        // the click is completed.
        const ButtonImage& image = button.images[isToggle(button) && button.checked ? 1 : 0];
        const int shift = down ? 1 : 0;
        // Centred, then moved one pixel right and down while sunken: a 16 pixel image in a 24
        // pixel client area starts at 4, or at 5 when down.
        drawImage(dc, image, (client.right - image.width) / 2 + shift, (client.bottom - image.height) / 2 + shift,
                  enabled, face);
    }
}

// The state flips before the parent is told, so a parent that asks BM_GETCHECK while handling the
// command gets the new state. The parent may destroy the window in that call, which frees the
// record; `button` must not be used after the send.
void click(HWND window, IconButton& button) {
    if (isToggle(button))
        button.checked = !button.checked;
    InvalidateRect(window, nullptr, FALSE);
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
}

bool pointInside(HWND window, LPARAM lParam) {
    RECT client;
    GetClientRect(window, &client);
    // The coordinates are signed: with the mouse captured, a pointer 5 pixels left of the button
    // arrives as 0xFFFB and must become -5.
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PtInRect(&client, point) != FALSE;
}

} // namespace

LRESULT CALLBACK iconButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    IconButton* button = controlState<IconButton>(window);
    switch (message) {
    // By now WM_NCCREATE has gone through controlDefaultProc, which made the record and let
    // DefWindowProcA store the window text that loadImages reads.
    case WM_CREATE:
        if (button != nullptr)
            loadImages(window, *button);
        return 0;
    case WM_SETTEXT: {
        // The new text has to be stored first, because loadImages reads it back from the window.
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        if (button != nullptr) {
            loadImages(window, *button);
            InvalidateRect(window, nullptr, FALSE);
        }
        return result;
    }
    case WM_LBUTTONDOWN:
        if (button != nullptr) {
            // With the capture, moves and the release reach this button even when the pointer has
            // left it.
            SetCapture(window);
            button->tracking = true;
            button->pressed = true;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_MOUSEMOVE:
        // Repaints only when the pointer crosses the button's edge; dragging off raises the
        // button, dragging back sinks it again.
        if (button != nullptr && button->tracking && button->pressed != pointInside(window, lParam)) {
            button->pressed = !button->pressed;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (button != nullptr && button->tracking) {
            const bool inside = pointInside(window, lParam);
            // Sends WM_CAPTURECHANGED before it returns, which clears `tracking` and `pressed`;
            // the click therefore runs with the button already up.
            ReleaseCapture();
            if (inside)
                click(window, *button);
        }
        return 0;
    // Tracking ends here and nowhere else, so a capture taken away by another window also raises
    // the button, without a click.
    case WM_CAPTURECHANGED:
        if (button != nullptr && button->tracking) {
            button->tracking = false;
            button->pressed = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case BM_CLICK:
        if (button != nullptr && IsWindowEnabled(window))
            click(window, *button);
        return 0;
    case BM_GETCHECK:
        return button != nullptr && button->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Push buttons ignore this, and a value other than BST_CHECKED means up. The parent is not
        // notified, unlike after a click.
        if (button != nullptr && isToggle(*button) && button->checked != (wParam == BST_CHECKED)) {
            button->checked = wParam == BST_CHECKED;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    default:
        break;
    }
    return controlDefaultProc<IconButton>(window, message, wParam, lParam, paintButton);
}
