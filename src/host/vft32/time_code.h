// Time codes of the preview dialog. A time is a frame number of the clip; the
// dialog plays and shows it at 30 frames a second.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr uint32_t PREVIEW_FRAMES_PER_SECOND = 30;

// "hh:mm:ss:ff": hours, minutes, seconds and the frame within the second.
// The hours take more digits past 99 (the largest time gives "39768:12:56:15").
inline void formatTimeCode(uint32_t time, char (&text)[16]) {
    const uint32_t frames = time % PREVIEW_FRAMES_PER_SECOND;
    const uint32_t seconds = time / PREVIEW_FRAMES_PER_SECOND;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                  static_cast<unsigned>(frames));
}
