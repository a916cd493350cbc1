// Whether the times a host passes look like milliseconds read as seconds.
// ffmpeg's frei0r filter passes milliseconds and MLT seconds, and nothing
// in the frei0r interface says which; a key list in seconds read against
// milliseconds gives nearly every frame the last key's options. Pure.
#pragma once

// Two steps in a row longer than this many seconds are no frame rate a
// video has (a quarter of a frame a second), while ffmpeg's milliseconds
// step by at least this much up to 240 frames a second. An editor's seek
// or shuttle is one long step, or steps of about a second.
constexpr double kLongestFrameStep = 4.0;

struct HostTimeWatch {
    bool haveLast = false;
    double last = 0.0;
    int longSteps = 0; // long forward steps in a row, up to the last time
    bool told = false; // the host has been told once
};

// Takes the time of the next frame; true the one time the steps have first
// been too long for seconds (the caller says so then), false otherwise.
bool hostTimeLooksLikeMilliseconds(HostTimeWatch& watch, double time);
