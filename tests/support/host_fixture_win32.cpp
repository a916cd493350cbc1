/*
 * Builds the inputs that tests pass to the module and records the messages it shows. The two
 * request builders hand out recordMessage, which appends to one log shared by the whole process.
 * They point into the caller's frame and key sequence, so both must outlive the request.
 * modelOutput runs the scalar row filter over the same frame to give the expected destination.
 */
#include "host_fixture.h"

#include <cstring>

#include "core/abi/vft32_host.h"
#include "core/filter/row_filter.h"

MessageLog& messageLog() {
    static MessageLog log;
    return log;
}

int32_t __cdecl recordMessage(int32_t kind, int32_t flags, const char* text, int32_t extra) {
    messageLog().texts.emplace_back(text);
    // Three numbers are added per call, so those of call n, counted from 0, start at index 3n.
    messageLog().arguments.insert(messageLog().arguments.end(), {kind, flags, extra});
    return 0;
}

KeySeq* newKeySeq(const std::vector<KeySpec>& keys, uint8_t reservedFill) {
    std::vector<uint32_t> times;
    for (const KeySpec& k : keys)
        times.push_back(k.time);
    KeySeq* seq = vft32NewKeySeq(static_cast<int32_t>(keys.size()), times.data(), nullptr, HUE_OPTION_SIZE);
    if (seq == nullptr)
        return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::memset(seq->keys[i].option->reserved, reservedFill, sizeof seq->keys[i].option->reserved);
        seq->keys[i].option->hueShift = keys[i].hue;
        seq->keys[i].option->saturationShift = keys[i].sat;
    }
    return seq;
}

void deleteKeySeq(KeySeq* seq) {
    vft32DeleteKeySeq(seq);
}

TestFrame::TestFrame(int32_t width, int32_t height, uint16_t bitCount, uint32_t seed) {
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    const int32_t rows = height < 0 ? -height : height;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15, and (15 + 3) & ~3
    // gives 16.
    stride = ((bitCount / 8) * width + 3) & ~3;
    src.resize(size_t(stride) * rows);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : src) {
        x = x * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        b = uint8_t(x >> 24);
    }
    dst.assign(src.size(), 0xA5);
}

std::vector<uint8_t> modelOutput(const TestFrame& frame, const HueOption& option) {
    // Starting from the frame's own destination keeps the row padding as it was, so call this
    // before the filter under test writes there.
    std::vector<uint8_t> out = frame.dst;
    const int32_t bpp = frame.header.biBitCount / 8;
    const int32_t rows = frame.header.biHeight < 0 ? -frame.header.biHeight : frame.header.biHeight;
    for (int32_t r = 0; r < rows; ++r)
        filterRowScalar(frame.src.data() + r * frame.stride, out.data() + r * frame.stride, frame.header.biWidth, bpp,
                        pixelShiftFromOption(option), ChannelOrder::Bgr);
    return out;
}

ActionRequest editRequest(KeySeq* seq) {
    ActionRequest r = {};
    r.action = ACTION_EDIT;
    r.keySeq = seq;
    r.messageProc = recordMessage;
    return r;
}

ActionRequest frameRequest(int32_t action, TestFrame& frame, KeySeq* seq, uint32_t time, uint32_t span,
                           void* instanceData) {
    ActionRequest r = {};
    r.action = action;
    r.span = span;
    r.frameTime = time;
    r.keySeq = seq;
    r.messageProc = recordMessage;
    r.format = &frame.header;
    r.srcBits = frame.src.data();
    r.dstBits = frame.dst.data();
    r.instanceData = instanceData;
    return r;
}
