// What a host holds around the module's calls: a message procedure that
// records what it is shown, key sequences made by the host library, frames.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/abi/action_request.h"
#include "core/abi/option.h"

// The texts shown through the host's message procedure, as their bytes.
struct MessageLog {
    std::vector<std::string> texts;
    std::vector<int32_t> arguments; // first, second and fourth of every call
};
MessageLog& messageLog();
int32_t __cdecl recordMessage(int32_t kind, int32_t flags, const char* text, int32_t extra);

struct KeySpec {
    uint32_t time;
    int32_t hue, sat;
};

// A sequence made by the host library with the library's own option records.
KeySeq* newKeySeq(const std::vector<KeySpec>& keys, uint8_t reservedFill = 0);
void deleteKeySeq(KeySeq* seq);

// A bottom-up frame of patterned pixels with its header.
struct TestFrame {
    BITMAPINFOHEADER header = {};
    int32_t stride = 0;
    std::vector<uint8_t> src, dst;
    TestFrame(int32_t width, int32_t height, uint16_t bitCount = 24, uint32_t seed = 1);
};

// The destination the pixel model gives for `frame`'s source with `option`.
std::vector<uint8_t> modelOutput(const TestFrame& frame, const HueOption& option);

// An edit request for `seq`, owned by no window, with the recording message procedure.
ActionRequest editRequest(KeySeq* seq);

ActionRequest frameRequest(int32_t action, TestFrame& frame, KeySeq* seq, uint32_t time, uint32_t span,
                           void* instanceData);
