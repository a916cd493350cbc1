// The image list of an icon button's window text: entries separated by ";"
// (one trailing ";" allowed), each five decimal numbers separated by ",":
// bitmap resource id, then x, y, width and height of a rectangle in that
// bitmap, in pixels. "400,0,0,16,15;400,16,0,16,15" names two images.
#pragma once
#include <cstdint>

struct IconImage {
    uint16_t bitmapId; // 1..65535
    int32_t x, y;      // 0..32767
    int32_t width;     // 1..32767
    int32_t height;    // 1..32767
};

constexpr int ICON_MAX_IMAGES = 2;

namespace icon_text_detail {

// Reads one decimal number of at most 5 digits and at most `max`; false for
// no digits, more digits or a larger value.
inline bool readNumber(const char*& p, int32_t max, int32_t& value) {
    int32_t v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 5)
            return false;
        v = v * 10 + (*p - '0');
        ++p;
    }
    if (digits == 0 || v > max)
        return false;
    value = v;
    return true;
}

} // namespace icon_text_detail

// Fills images[0..n) and returns n, 1..capacity. A text that is null, empty,
// has an empty or malformed entry, a number out of range, a zero width or
// height, or more entries than `capacity` gives 0: such a button shows no
// image, and nothing of `images` is trusted.
inline int parseIconText(const char* text, IconImage* images, int capacity) {
    using icon_text_detail::readNumber;
    if (text == nullptr || images == nullptr || capacity < 1)
        return 0;
    const char* p = text;
    int count = 0;
    while (*p != '\0') {
        if (count == capacity)
            return 0;
        int32_t fields[5];
        const int32_t maxima[5] = {65535, 32767, 32767, 32767, 32767};
        for (int f = 0; f < 5; ++f) {
            if (f > 0 && *p++ != ',')
                return 0;
            if (!readNumber(p, maxima[f], fields[f]))
                return 0;
        }
        if (fields[0] == 0 || fields[3] == 0 || fields[4] == 0)
            return 0;
        images[count++] = IconImage{static_cast<uint16_t>(fields[0]), fields[1], fields[2], fields[3], fields[4]};
        if (*p == ';')
            ++p;
        else if (*p != '\0')
            return 0;
    }
    return count;
}
