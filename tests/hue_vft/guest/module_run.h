// hue.vft loaded and released by the test itself, as a host does it, and one
// rendering run through it.
#pragma once
#include <windows.h>

// True when the run went as a host expects: begin, one frame and end each
// gave 1, and the frame was filtered (the destination differs from a source
// whose hue a shift of 50 must change).
bool renderOneRun(HMODULE module);
