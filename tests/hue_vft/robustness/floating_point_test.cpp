// The module inside a host whose floating-point settings are not the
// defaults: another rounding mode, denormals flushed, or exceptions unmasked
// (as programs of some compilers run by default: x87 control word 0x1332, SSE
// control word 0x1900). The interpolation must round as IEEE's default
// whatever the host's setting, nothing may trap, and the host's settings must
// be as it left them when each call returns.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cstdio>
#include <vector>

#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "module_procs.h"
#include "worked_cases.h"

namespace {

struct HostSettings {
    const char* name;
    uint32_t sse; // MXCSR
    uint16_t x87; // x87 control word
};

constexpr HostSettings kDefaults = {"defaults", 0x1F80, 0x027F};
const HostSettings kHosts[] = {
    {"round toward zero", 0x7F80, 0x0E7F},
    {"round down", 0x3F80, 0x067F},
    {"round up", 0x5F80, 0x0A7F},
    {"denormals flushed and zero", 0x9FC0, 0x027F},
    {"invalid, zero-divide and overflow unmasked", 0x1900, 0x1332},
    {"single-precision x87", 0x1F80, 0x007F},
};

uint16_t x87ControlWord() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setHostSettings(const HostSettings& settings) {
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(settings.x87));
    _mm_setcsr(settings.sse);
}

// Runs `body` under `settings` and reports whether the host's settings were
// as it left them afterwards (the exception flags aside).
template <class Body>
bool underSettings(const HostSettings& settings, Body body) {
    setHostSettings(settings);
    const uint16_t x87Set = x87ControlWord(); // as the processor keeps it (bit 6 reads 1)
    body();
    const uint32_t sse = _mm_getcsr();
    const uint16_t x87 = x87ControlWord();
    setHostSettings(kDefaults);
    const bool kept = (sse & ~0x3Fu) == (settings.sse & ~0x3Fu) && x87 == x87Set;
    if (!kept)
        std::printf("%s: left with SSE control word 0x%04x and x87 control word 0x%04x\n", settings.name, unsigned(sse),
                    unsigned(x87));
    return kept;
}

struct Interpolated {
    int32_t hue, sat;
    bool operator==(const Interpolated& o) const { return hue == o.hue && sat == o.sat; }
};

Interpolated interpolate(KeyProc keyProc, uint32_t fromTime, int32_t fromHue, int32_t fromSat, uint32_t toTime,
                         int32_t toHue, int32_t toSat, uint32_t time) {
    HueOption a = {}, b = {}, out = {};
    a.hueShift = fromHue;
    a.saturationShift = fromSat;
    b.hueShift = toHue;
    b.saturationShift = toSat;
    const Key from = {fromTime, &a}, to = {toTime, &b};
    HueOption* target = &out;
    keyProc(KEY_INTERPOLATE, time, &target, &from, &to);
    return {out.hueShift, out.saturationShift};
}

// Every hue shift from -180 to 180 towards 0..40 over spans of 1..13, at every time between.
std::vector<Interpolated> interpolationGrid(KeyProc keyProc) {
    std::vector<Interpolated> results;
    for (int32_t from = -180; from <= 180; from += 7)
        for (uint32_t span = 2; span <= 13; ++span)
            for (uint32_t t = 1; t < span; ++t)
                results.push_back(interpolate(keyProc, 0, from, -from / 2, span, from / 3 + 40, from / 5, t));
    return results;
}

TEST(FloatingPoint, InterpolationRoundsAsIeeeWhateverTheHostsSettings) {
    const KeyProc keyProc = moduleProcs().keyProc;
    ASSERT_NE(keyProc, nullptr);
    const std::vector<Interpolated> expected = interpolationGrid(keyProc);
    for (const HostSettings& host : kHosts) {
        std::vector<Interpolated> seen;
        std::vector<Interpolated> worked;
        const bool kept = underSettings(host, [&] {
            seen = interpolationGrid(keyProc);
            for (const InterpolationCase& c : interpolationCases())
                worked.push_back(
                    interpolate(keyProc, c.fromTime, c.fromHue, c.fromSat, c.toTime, c.toHue, c.toSat, c.time));
        });
        EXPECT_TRUE(kept) << host.name << ": the host's settings were changed";
        size_t differ = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            differ += seen[i] == expected[i] ? 0 : 1;
        EXPECT_EQ(differ, 0u) << host.name << ": " << differ << " of " << expected.size() << " interpolations differ";
        for (size_t i = 0; i < worked.size(); ++i) {
            const InterpolationCase& c = interpolationCases()[i];
            EXPECT_EQ(worked[i].hue, c.hue) << host.name << ": " << c.name;
            EXPECT_EQ(worked[i].sat, c.sat) << host.name << ": " << c.name;
        }
    }
}

// Whole runs, a film and a comparison under each setting give the bytes and
// answers they give under the defaults.
TEST(FloatingPoint, RunsFilmsAndComparisonsAreTheSameUnderEveryHostSetting) {
    KeySeq* seq = newKeySeq({{0, -10, -10}, {7, 45, -45}, {17, -150, 80}});
    ASSERT_NE(seq, nullptr);
    TestFrame frame(83, 4);
    BITMAPINFOHEADER filmFormat = frame.header;
    const uint32_t filmFrameBytes = vft32FilmFrameBytes(&filmFormat);

    auto render = [&] {
        std::vector<uint8_t> out;
        ActionRequest b = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, nullptr);
        hueModule().vfAction(0, &b);
        for (uint32_t time : {0u, 3u, 7u, 9u, 12u, 17u, 21u}) {
            frame.dst.assign(frame.dst.size(), 0xA5);
            ActionRequest f = frameRequest(ACTION_FRAME, frame, seq, time, 18, b.instanceData);
            out.push_back(uint8_t(hueModule().vfAction(0, &f)));
            out.insert(out.end(), frame.dst.begin(), frame.dst.end());
        }
        ActionRequest e = frameRequest(ACTION_END, frame, nullptr, 0, 0, b.instanceData);
        out.push_back(uint8_t(hueModule().vfAction(0, &e)));
        ActionRequest c = frameRequest(ACTION_COMPARE, frame, seq, 3, 0, nullptr);
        for (uint32_t other : {3u, 4u, 11u}) {
            c.compareTime = other;
            out.push_back(uint8_t(hueModule().vfAction(0, &c)));
        }
        std::vector<uint8_t> film(filmFrameBytes * 10);
        Vft32FilmRequest request = {};
        request.size = sizeof request;
        request.format = &filmFormat;
        request.srcBits = frame.src.data();
        request.frames = film.data();
        request.frameCapacity = 10;
        out.push_back(uint8_t(hueModule().vfGetInfo(0, 0, INFO_MAKE_FILM, &request)));
        out.insert(out.end(), film.begin(), film.end());
        return out;
    };
    const std::vector<uint8_t> expected = render();
    for (const HostSettings& host : kHosts) {
        std::vector<uint8_t> seen;
        const bool kept = underSettings(host, [&] { seen = render(); });
        EXPECT_TRUE(kept) << host.name << ": the host's settings were changed";
        EXPECT_TRUE(seen == expected) << host.name << ": the frames, answers or film differ";
    }
    deleteKeySeq(seq);
}

} // namespace
