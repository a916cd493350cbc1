#include "linux/huevideo/frames/orientation.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
}

PackedPicture orientPicture(const PackedPicture& picture, int orientation) {
    if (orientation < 2 || orientation > 8)
        return picture;
    const int w = picture.width, h = picture.height, bpp = picture.bytesPerPixel;
    const bool turned = orientation >= 5;
    PackedPicture out;
    out.width = turned ? h : w;
    out.height = turned ? w : h;
    out.bytesPerPixel = bpp;
    out.pixels.resize(picture.pixels.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = w - 1 - x;
                break; // mirrored
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break; // upside down
            case 4:
                sy = h - 1 - y;
                break; // mirrored upside down
            case 5:
                sx = y;
                sy = x;
                break; // mirrored, turned
            case 6:
                sx = y;
                sy = h - 1 - x;
                break; // turned a quarter clockwise
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break; // mirrored, turned the other way
            case 8:
                sx = w - 1 - y;
                sy = x;
                break; // turned a quarter anticlockwise
            }
            std::memcpy(&out.pixels[(size_t(y) * out.width + x) * bpp], &picture.pixels[(size_t(sy) * w + sx) * bpp],
                        size_t(bpp));
        }
    }
    return out;
}

int orientationOfDisplayMatrix(const int32_t matrix[9]) {
    const double angle = av_display_rotation_get(matrix);
    if (std::isnan(angle))
        return 1;
    // A mirrored matrix has a negative determinant.
    const bool mirrored = (int64_t(matrix[0]) * matrix[4] - int64_t(matrix[1]) * matrix[3]) < 0;
    const long quarter = std::lround(angle / 90.0);
    if (std::fabs(angle - quarter * 90.0) > 0.5)
        return 1;
    // av_display_rotation_get gives the anticlockwise angle to turn the picture by.
    switch (((quarter % 4) + 4) % 4) {
    case 0:
        return mirrored ? 2 : 1;
    case 1:
        return mirrored ? 7 : 8;
    case 2:
        return mirrored ? 4 : 3;
    default:
        return mirrored ? 5 : 6;
    }
}
