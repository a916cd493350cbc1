// One instance of the frei0r filter: its frame size, its parameters and the
// keys they hold, and the frame update. Hosts may run several instances at
// once on different threads; an instance shares nothing with another. MLT
// may also update one instance from several threads at once, each thread a
// slice of the frame's rows (the filter's "threads" property), with the
// parameters set before: the update only reads the instance, but for the
// watch on the frame times, which its lock keeps.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "core/filter/row_filter.h"
#include "core/track/shift_track.h"
#include "linux/huesatkeys/host_time_watch.h"

struct HueInstance {
    uint32_t width, height;
    RowFilter rowFilter;            // the fastest this processor runs
    double hueParam = 0.5;          // kept clamped to 0..1
    double saturationParam = 0.5;   // kept clamped to 0..1
    double hueDegrees = 0.0;        // kept clamped to -180..180
    double saturationPercent = 0.0; // kept clamped to -100..100
    bool timeInMilliseconds = false;
    std::string keysText;     // as last set, what f0r_get_param_value gives back
    bool haveKeys = false;    // keysText is a key list that reads
    ShiftTrack keys;          // with haveKeys: the list, times in milliseconds
    std::mutex timeWatchLock; // held while timeWatch is read or changed
    HostTimeWatch timeWatch;  // the frame times, while Keys read them as seconds
};

// Takes a new Keys text. An empty text clears the keys; one that does not
// read leaves the instance without keys and writes one line naming it to
// standard error, once in the process for each such line.
void setKeysText(HueInstance& instance, const char* text);

// Takes the time of the frame about to be filtered. While Keys are set and
// read the time as seconds, frame times that step like milliseconds are
// named in one line on standard error, once for the instance.
void noteFrameTime(HueInstance& instance, double time);

// The shifts of the frame at `time` (the host's units): from the keys when
// there are any, else from the four shift parameters.
Shifts frameShifts(const HueInstance& instance, double time);

// Filters width x height RGBA pixels from `src` into `dst` (which may be
// `src`); alpha is carried unchanged.
void updateFrame(const HueInstance& instance, double time, const uint32_t* src, uint32_t* dst);
