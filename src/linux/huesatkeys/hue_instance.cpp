#include "linux/huesatkeys/hue_instance.h"

#include <cstdio>

#include "core/keylist/quoted_word.h"
#include "linux/huesatkeys/frei0r_params.h"
#include "linux/huesatkeys/said_once.h"

void setKeysText(HueInstance& instance, const char* text) {
    const std::string newText = text != nullptr ? text : "";
    // Hosts such as MLT set every parameter again before each frame.
    if (newText == instance.keysText)
        return;
    instance.keysText = newText;
    instance.haveKeys = false;
    instance.keys = ShiftTrack();
    if (newText.find_first_not_of(" \t\r\n\v\f;") == std::string::npos)
        return; // blank: no keys, and nothing wrong
    const KeyListResult parsed = parseKeyListSeconds(newText);
    if (!parsed.error.empty()) {
        // Every instance a host makes gets the same text: the process says
        // it once.
        sayOnce("huesatkeys: parameter Keys " + quotedPiece(newText) + ": " + parsed.error +
                "; frames follow Hue shift and Saturation shift\n");
        return;
    }
    instance.keys = ShiftTrack{parsed.keys};
    instance.haveKeys = true;
}

void noteFrameTime(HueInstance& instance, double time) {
    if (!instance.haveKeys || instance.timeInMilliseconds)
        return;
    std::lock_guard<std::mutex> hold(instance.timeWatchLock);
    const double previous = instance.timeWatch.last;
    if (hostTimeLooksLikeMilliseconds(instance.timeWatch, time))
        std::fprintf(stderr,
                     "huesatkeys: parameter Keys: frame times step by %g, too far apart for seconds; the host seems to "
                     "pass milliseconds (ffmpeg's frei0r filter does): set Time in milliseconds (in ffmpeg, end "
                     "filter_params with |y), or nearly every frame gets the last key's options\n",
                     time - previous);
}

Shifts frameShifts(const HueInstance& instance, double time) {
    if (instance.haveKeys)
        return shiftsAtTime(instance.keys, millisecondsOfTime(time, instance.timeInMilliseconds));
    return shiftsOfParams(instance.hueParam, instance.saturationParam, instance.hueDegrees, instance.saturationPercent);
}

void updateFrame(const HueInstance& instance, double time, const uint32_t* src, uint32_t* dst) {
    const PixelShift shift = pixelShiftOf(frameShifts(instance, time));
    const uint8_t* in = reinterpret_cast<const uint8_t*>(src);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    // Rows lie without gaps: the whole frame is one row to the row filter
    // (at most 8192 x 8192 pixels, within its int32_t width).
    const size_t pixels = static_cast<size_t>(instance.width) * instance.height;
    instance.rowFilter(in, out, static_cast<int32_t>(pixels), 4, shift, ChannelOrder::Rgb);
}
