// The plug-in held to the frei0r contract through its entry points:
// metadata, parameters, sizes, in place and out of place, the input left
// alone, instances on several threads; pixels against the scalar HSV model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/track/shift_track.h"
#include "linux/huesatkeys/frei0r_api.h"
#include "worked_cases.h"

namespace {

struct Instance {
    f0r_instance_t handle;
    Instance(unsigned width, unsigned height) : handle(f0r_construct(width, height)) {}
    ~Instance() {
        if (handle != nullptr)
            f0r_destruct(handle);
    }
    void setDouble(int index, double value) {
        f0r_param_double v = value;
        f0r_set_param_value(handle, &v, index);
    }
    double getDouble(int index) {
        f0r_param_double v = -99;
        f0r_get_param_value(handle, &v, index);
        return v;
    }
    void setKeys(const char* text) {
        f0r_param_string v = const_cast<char*>(text);
        f0r_set_param_value(handle, &v, 2);
    }
    std::string getKeys() {
        f0r_param_string v = nullptr;
        f0r_get_param_value(handle, &v, 2);
        return v == nullptr ? "(null)" : v;
    }
};

// A frame of random RGBA pixels, grays and extremes among them.
std::vector<uint32_t> randomFrame(size_t pixels, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> frame(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t p = random();
        if (i % 7 == 0) // gray, alpha random
            p = (p & 0xFF000000u) | (p & 0xFF) * 0x010101u;
        frame[i] = p;
    }
    return frame;
}

// What the plug-in must make of an RGBA frame: each pixel through the scalar
// model in blue, green, red order, alpha kept.
std::vector<uint32_t> modelFrame(const std::vector<uint32_t>& rgba, int32_t hueShift, int32_t saturationShift) {
    const size_t pixels = rgba.size();
    std::vector<uint8_t> bgr(pixels * 3), out(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&rgba[i]);
        bgr[3 * i] = p[2];
        bgr[3 * i + 1] = p[1];
        bgr[3 * i + 2] = p[0];
    }
    filterRowScalar(bgr.data(), out.data(), static_cast<int32_t>(pixels), 3,
                    pixelShiftOf(Shifts{hueShift, saturationShift}), ChannelOrder::Bgr);
    std::vector<uint32_t> expected(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* q = reinterpret_cast<uint8_t*>(&expected[i]);
        q[0] = out[3 * i + 2];
        q[1] = out[3 * i + 1];
        q[2] = out[3 * i];
        q[3] = reinterpret_cast<const uint8_t*>(&rgba[i])[3];
    }
    return expected;
}

// The first differing pixel, for the failure message; empty when equal.
std::string firstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, unsigned width) {
    for (size_t i = 0; i < want.size(); ++i) {
        if (got[i] != want[i]) {
            const uint8_t* g = reinterpret_cast<const uint8_t*>(&got[i]);
            const uint8_t* w = reinterpret_cast<const uint8_t*>(&want[i]);
            char text[160];
            std::snprintf(text, sizeof text, "pixel (%zu, %zu): got RGBA %u,%u,%u,%u, want %u,%u,%u,%u", i % width,
                          i / width, g[0], g[1], g[2], g[3], w[0], w[1], w[2], w[3]);
            return text;
        }
    }
    return "";
}

TEST(Frei0rContract, Metadata) {
    ASSERT_EQ(f0r_init(), 1);
    f0r_plugin_info_t info = {};
    f0r_get_plugin_info(&info);
    EXPECT_STREQ(info.name, "Hue and Saturation Shift");
    EXPECT_NE(info.author, nullptr);
    EXPECT_NE(info.explanation, nullptr);
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    ASSERT_EQ(info.num_params, 6);
    struct Expected {
        const char* name;
        int type;
        const char* mentions; // the mapping, in the explanation
    };
    const Expected params[] = {
        {"Hue shift", F0R_PARAM_DOUBLE, "-180..180"},      {"Saturation shift", F0R_PARAM_DOUBLE, "-100..100"},
        {"Keys", F0R_PARAM_STRING, "SECONDS:HUE,SAT"},     {"Time in milliseconds", F0R_PARAM_BOOL, "ffmpeg"},
        {"Hue in degrees", F0R_PARAM_DOUBLE, "-180..180"}, {"Saturation in percent", F0R_PARAM_DOUBLE, "-100..100"},
    };
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t param = {};
        f0r_get_param_info(&param, i);
        EXPECT_STREQ(param.name, params[i].name);
        EXPECT_EQ(param.type, params[i].type) << params[i].name;
        ASSERT_NE(param.explanation, nullptr) << params[i].name;
        EXPECT_NE(std::strstr(param.explanation, params[i].mentions), nullptr) << param.explanation;
    }
    f0r_deinit();
}

TEST(Frei0rContract, ParametersRoundTripClamped) {
    Instance instance(16, 16);
    ASSERT_NE(instance.handle, nullptr);
    EXPECT_EQ(instance.getDouble(0), 0.5) << "defaults: no change";
    EXPECT_EQ(instance.getDouble(1), 0.5);
    EXPECT_EQ(instance.getKeys(), "");
    EXPECT_EQ(instance.getDouble(3), 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[][2] = {{0.25, 0.25}, {0.0, 0.0}, {1.0, 1.0}, {-3.0, 0.0}, {7.0, 1.0}, {nan, 0.5}};
    for (int index = 0; index < 2; ++index) {
        for (const auto& c : cases) {
            instance.setDouble(index, c[0]);
            EXPECT_EQ(instance.getDouble(index), c[1]) << "parameter " << index << " set to " << c[0];
        }
    }
    // A bool is true from 0.5 up, as frei0r's header has it, and 0.5 itself
    // is what a host that rounds a half-way slider gives.
    const double bools[][2] = {{1.0, 1.0}, {0.0, 0.0}, {0.5, 1.0}, {0.4999, 0.0}, {0.75, 1.0}};
    for (const auto& c : bools) {
        instance.setDouble(3, c[0]);
        EXPECT_EQ(instance.getDouble(3), c[1]) << "Time in milliseconds set to " << c[0];
    }
    std::string keys = "0:-10,-10 1.5:120,40";
    instance.setKeys(keys.c_str());
    keys[0] = '9'; // the instance keeps its own copy
    EXPECT_EQ(instance.getKeys(), "0:-10,-10 1.5:120,40");
    instance.setKeys(nullptr);
    EXPECT_EQ(instance.getKeys(), "");
    // Degrees and percent, within their own ranges.
    EXPECT_EQ(instance.getDouble(4), 0.0) << "defaults: no change, within 0..1 for GStreamer";
    EXPECT_EQ(instance.getDouble(5), 0.0);
    const double signedCases[][3] = {{-90.5, -90.5, -90.5}, {180, 180, 100},    {-180, -180, -100},
                                     {250, 180, 100},       {-1e9, -180, -100}, {nan, 0, 0}};
    for (const auto& c : signedCases) {
        instance.setDouble(4, c[0]);
        instance.setDouble(5, c[0]);
        EXPECT_EQ(instance.getDouble(4), c[1]) << "hue in degrees set to " << c[0];
        EXPECT_EQ(instance.getDouble(5), c[2]) << "saturation in percent set to " << c[0];
    }
    // Indices that do not exist change and give nothing.
    instance.setDouble(6, 0.1);
    instance.setDouble(-1, 0.1);
    EXPECT_EQ(instance.getDouble(6), -99);
}

TEST(Frei0rContract, SizesTheHostMayPass) {
    const unsigned refused[][2] = {{0, 1}, {1, 0}, {8193, 1}, {1, 8193}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& size : refused)
        EXPECT_EQ(Instance(size[0], size[1]).handle, nullptr) << size[0] << "x" << size[1];
    EXPECT_NE(Instance(8192, 8192).handle, nullptr);
}

// Every size below runs the pixel model's worked cases at the frame's start
// and random pixels after them, out of place (with a guard after the frame
// that must stay), in place, and with the input compared before and after.
TEST(Frei0rContract, FramesAgainstThePixelModel) {
    const unsigned sizes[][2] = {{1, 1}, {3, 1}, {17, 5}, {31, 3}, {33, 2}, {1, 64}, {127, 3}, {640, 9}, {8192, 1}};
    const double params[][2] = {{0.75, 0.7}, {0.5, 0.5}, {0.0, 1.0}, {1.0, 0.0}, {0.2, 0.45}};
    const std::vector<PixelCase>& worked = pixelCases();
    for (const auto& size : sizes) {
        const unsigned width = size[0], height = size[1];
        const size_t pixels = static_cast<size_t>(width) * height;
        Instance instance(width, height);
        ASSERT_NE(instance.handle, nullptr);
        for (const auto& p : params) {
            instance.setDouble(0, p[0]);
            instance.setDouble(1, p[1]);
            const int32_t hue = static_cast<int32_t>(std::lround(p[0] * 360 - 180));
            const int32_t sat = static_cast<int32_t>(std::lround(p[1] * 200 - 100));
            const std::vector<uint32_t> input = randomFrame(pixels, width * 131 + height);
            const std::vector<uint32_t> expected = modelFrame(input, hue, sat);

            std::vector<uint32_t> out(pixels + 16, 0xA5A5A5A5u);
            std::vector<uint32_t> source = input;
            f0r_update(instance.handle, 0.0, source.data(), out.data());
            for (size_t i = pixels; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xA5A5A5A5u) << "written past the frame at pixel " << i;
            out.resize(pixels);
            ASSERT_EQ(firstDifference(out, expected, width), "")
                << width << "x" << height << " at " << hue << "," << sat;
            ASSERT_EQ(source, input) << "the input frame was changed";

            f0r_update(instance.handle, 0.0, source.data(), source.data());
            ASSERT_EQ(firstDifference(source, expected, width), "") << "in place, " << width << "x" << height;
        }
        // The worked cases, as RGBA pixels with their alpha.
        for (const PixelCase& c : worked) {
            instance.setDouble(0, (c.hueShift + 180) / 360.0);
            instance.setDouble(1, (c.saturationShift + 100) / 200.0);
            std::vector<uint32_t> frame(pixels, 0);
            for (uint32_t& pixel : frame)
                pixel = 0x5A000000u | uint32_t(c.in[0]) << 16 | uint32_t(c.in[1]) << 8 | c.in[2];
            f0r_update(instance.handle, 0.0, frame.data(), frame.data());
            const uint32_t want = 0x5A000000u | uint32_t(c.out[0]) << 16 | uint32_t(c.out[1]) << 8 | c.out[2];
            for (size_t i = 0; i < pixels; ++i)
                ASSERT_EQ(frame[i], want) << c.name << " at pixel " << i << " of " << width << "x" << height;
        }
    }
}

// The shifts in degrees and percent as Kdenlive sets them (the 0..1 pair at
// its defaults), and both pairs at once as they add; the Keys replace all four.
TEST(Frei0rContract, DegreesAndPercentAddToTheShifts) {
    const unsigned width = 19, height = 3;
    const std::vector<uint32_t> input = randomFrame(width * height, 17);
    std::vector<uint32_t> out(input.size());
    struct Case {
        double hue01, sat01, degrees, percent;
        int32_t hue, sat;
    };
    const Case cases[] = {
        {0.5, 0.5, -90, -40, -90, -40}, {0.5, 0.5, 159.9, 98.9, 159, 98}, {0.5, 0.5, -20.7, -0.9, -20, 0},
        {0.75, 0.7, 120, 50, -150, 90}, {0.0, 0.3, -1, -80, 179, -100},   {1.0, 0.9, 0.99, 30, 180, 100},
        {0.25, 0.25, 180, 100, 90, 50}, {0.5, 0.5, 400, -400, 180, -100},
    };
    Instance instance(width, height);
    for (const Case& c : cases) {
        instance.setDouble(0, c.hue01);
        instance.setDouble(1, c.sat01);
        instance.setDouble(4, c.degrees);
        instance.setDouble(5, c.percent);
        f0r_update(instance.handle, 0.0, input.data(), out.data());
        EXPECT_EQ(firstDifference(out, modelFrame(input, c.hue, c.sat), width), "")
            << c.hue01 << ", " << c.sat01 << " with " << c.degrees << " degrees and " << c.percent << " percent: want "
            << c.hue << "," << c.sat;
    }
    instance.setKeys("0:10,-10");
    f0r_update(instance.handle, 0.0, input.data(), out.data());
    EXPECT_EQ(firstDifference(out, modelFrame(input, 10, -10), width), "") << "the keys replace all four";
}

TEST(Frei0rContract, KeysFollowTimeAndOverrideTheShifts) {
    const unsigned width = 21, height = 2;
    const std::vector<uint32_t> input = randomFrame(width * height, 7);
    Instance instance(width, height);
    instance.setDouble(0, 0.9);
    instance.setDouble(1, 0.1);
    // The defaults' worked case over 9 ms: -10, -8, -6, -3, -1, 1, 3, 6, 8, 10.
    instance.setKeys("0.1:-10,-10 0.109:10,10");
    const int32_t shifts[] = {-10, -8, -6, -3, -1, 1, 3, 6, 8, 10};
    std::vector<uint32_t> out(input.size());
    for (int ms = 0; ms <= 9; ++ms) {
        f0r_update(instance.handle, (100 + ms) / 1000.0, input.data(), out.data());
        EXPECT_EQ(firstDifference(out, modelFrame(input, shifts[ms], shifts[ms]), width), "") << "at " << 100 + ms;
    }
    f0r_update(instance.handle, 0.0, input.data(), out.data());
    EXPECT_EQ(firstDifference(out, modelFrame(input, -10, -10), width), "") << "before the first key";
    f0r_update(instance.handle, 3600.0, input.data(), out.data());
    EXPECT_EQ(firstDifference(out, modelFrame(input, 10, 10), width), "") << "after the last key";
    // With the host's time in milliseconds.
    instance.setDouble(3, 1.0);
    f0r_update(instance.handle, 103.0, input.data(), out.data());
    EXPECT_EQ(firstDifference(out, modelFrame(input, -3, -3), width), "") << "103 ms";
    // Keys cleared: the shift parameters again.
    instance.setKeys("");
    f0r_update(instance.handle, 103.0, input.data(), out.data());
    EXPECT_EQ(firstDifference(out, modelFrame(input, 144, -80), width), "") << "without keys";
}

TEST(Frei0rContract, BadKeysReportedOnceAndLeftOut) {
    const unsigned width = 9, height = 3;
    const std::vector<uint32_t> input = randomFrame(width * height, 11);
    std::vector<uint32_t> out(input.size());
    Instance instance(width, height);
    instance.setDouble(0, 0.75);
    instance.setDouble(1, 0.7);
    testing::internal::CaptureStderr();
    instance.setKeys("0:0,0 1.5:200,0");
    for (int frame = 0; frame < 3; ++frame) {
        instance.setKeys("0:0,0 1.5:200,0"); // hosts set every parameter before each frame
        f0r_update(instance.handle, frame / 25.0, input.data(), out.data());
        EXPECT_EQ(firstDifference(out, modelFrame(input, 90, 40), width), "") << "frame " << frame;
    }
    instance.setKeys("2:0,0 1:0,0");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "huesatkeys: parameter Keys \"0:0,0 1.5:200,0\": key \"1.5:200,0\": the hue shift must be a whole "
              "number -180..180; frames follow Hue shift and Saturation shift\n"
              "huesatkeys: parameter Keys \"2:0,0 1:0,0\": key \"1:0,0\": time 1 comes before 2 of the key before "
              "it; frames follow Hue shift and Saturation shift\n")
        << "each list once, however often set";
    EXPECT_EQ(instance.getKeys(), "2:0,0 1:0,0") << "the text is kept as set";
    f0r_update(instance.handle, 1.0, input.data(), out.data());
    EXPECT_EQ(firstDifference(out, modelFrame(input, 90, 40), width), "") << "the second bad list";
    instance.setKeys("0:-180,0");
    f0r_update(instance.handle, 1.0, input.data(), out.data());
    EXPECT_EQ(firstDifference(out, modelFrame(input, -180, 0), width), "") << "a good list after bad ones";

    // Another instance given the same text says nothing more: hosts make
    // one per thread and per clip, all with the same parameters.
    Instance same(width, height);
    testing::internal::CaptureStderr();
    same.setKeys("0:0,0 1.5:200,0");
    f0r_update(same.handle, 0.0, input.data(), out.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the same line twice in one process";
    EXPECT_EQ(firstDifference(out, modelFrame(input, 0, 0), width), "") << "its frames follow its own shifts";
    // Another text is another line, said once too.
    Instance other(width, height);
    testing::internal::CaptureStderr();
    other.setKeys("0:0,0\n2:x");
    other.setKeys("");
    other.setKeys("0:0,0\n2:x");
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line, "huesatkeys: parameter Keys \"0:0,0\\n2:x\": key \"2:x\": the hue shift must be a whole "
                    "number -180..180; frames follow Hue shift and Saturation shift\n");
    // A blank list is no list, and nothing wrong.
    Instance blank(width, height);
    testing::internal::CaptureStderr();
    blank.setKeys(" ; ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// MLT makes an instance per thread and per clip, all given the same Keys:
// the bad list is one line for the whole process, however many instances
// on however many threads meet it at once, and two bad lists two lines.
TEST(Frei0rContract, BadKeysSaidOnceAcrossInstancesOnThreads) {
    const unsigned width = 8, height = 2;
    const std::vector<uint32_t> input = randomFrame(width * height, 13);
    const char* lists[] = {"0:0,0 2:0,500", "1:1,1;0.5:1,1"};
    constexpr int kThreads = 16, kFrames = 20;
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Instance instance(width, height);
            std::vector<uint32_t> out(input.size());
            for (int k = 0; k < kFrames; ++k) {
                instance.setKeys(lists[(t + k) % 2]);
                f0r_update(instance.handle, k / 25.0, input.data(), out.data());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::string said = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = said.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(said.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "huesatkeys: parameter Keys \"0:0,0 2:0,500\": key \"2:0,500\": the saturation shift must be a whole number "
        "-100..100; frames follow Hue shift and Saturation shift",
        "huesatkeys: parameter Keys \"1:1,1;0.5:1,1\": key \"0.5:1,1\": time 0.5 comes before 1 of the key before it; "
        "frames follow Hue shift and Saturation shift",
    };
    EXPECT_EQ(lines, expected) << said;
}

// ffmpeg passes milliseconds; read as seconds they put nearly every frame
// after the last key. Hosts' frame times, with Keys set: how many lines each
// run of times gives on standard error, and after which frame.
TEST(Frei0rContract, MillisecondsReadAsSecondsNamedOnce) {
    struct Case {
        const char* what;
        bool inMilliseconds;
        std::vector<double> times;
        int lineAfterFrame; // -1: no line
    };
    const Case cases[] = {
        {"ffmpeg at 25 fps", false, {0, 40, 80, 120, 160, 200}, 2},
        {"ffmpeg at 240 fps", false, {0, 4.1667, 8.3333, 12.5}, 2},
        {"ffmpeg with the switch set", true, {0, 40, 80, 120, 160}, -1},
        {"ffmpeg from a later start", false, {1000, 1040, 1080}, 2},
        {"MLT at 25 fps", false, {0, 0.04, 0.08, 0.12, 0.16}, -1},
        {"MLT seeking back and forth", false, {0, 0.04, 100, 100.04, 3, 500, 500.04, 0, 900}, -1},
        {"MLT shuttling at 32 times", false, {0, 1.28, 2.56, 3.84, 5.12}, -1},
        {"a frame every 5 s", false, {0, 5, 10, 15}, 2},
    };
    const unsigned width = 4, height = 2;
    const std::vector<uint32_t> input = randomFrame(width * height, 5);
    std::vector<uint32_t> out(input.size());
    for (const Case& c : cases) {
        Instance instance(width, height);
        instance.setKeys("0:-10,-10 1.5:120,40");
        f0r_param_bool inMilliseconds = c.inMilliseconds ? 1.0 : 0.0;
        f0r_set_param_value(instance.handle, &inMilliseconds, 3);
        int lineAfter = -1;
        std::string lines;
        for (size_t frame = 0; frame < c.times.size(); ++frame) {
            testing::internal::CaptureStderr();
            f0r_update(instance.handle, c.times[frame], input.data(), out.data());
            const std::string line = testing::internal::GetCapturedStderr();
            if (!line.empty() && lineAfter < 0)
                lineAfter = int(frame);
            lines += line;
        }
        EXPECT_EQ(lineAfter, c.lineAfterFrame) << c.what << ": " << lines;
        if (c.lineAfterFrame >= 0) {
            EXPECT_EQ(lines.find('\n'), lines.size() - 1) << c.what << ": one line, once: " << lines;
            EXPECT_NE(lines.find("seems to pass milliseconds"), std::string::npos) << lines;
        }
    }
    // Without Keys the time is not used, and nothing is said.
    Instance plain(width, height);
    testing::internal::CaptureStderr();
    for (double time : {0.0, 40.0, 80.0, 120.0})
        f0r_update(plain.handle, time, input.data(), out.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no keys";
}

TEST(Frei0rContract, InstancesOnThreadsGiveTheBytesOfOneAlone) {
    const unsigned width = 333, height = 41;
    const std::vector<uint32_t> input = randomFrame(width * height, 3);
    const char* keys[] = {"", "0:-180,100 1:180,-100", "0:30,30", "0.5:-90,-50 0.52:90,50"};
    constexpr int kThreads = 4, kFrames = 30;
    auto render = [&](int which, std::vector<std::vector<uint32_t>>& frames) {
        Instance instance(width, height);
        instance.setDouble(0, 0.1 * which);
        instance.setDouble(1, 0.9 - 0.1 * which);
        instance.setKeys(keys[which]);
        for (int k = 0; k < kFrames; ++k) {
            frames[k].resize(input.size());
            f0r_update(instance.handle, k / 25.0, input.data(), frames[k].data());
        }
    };
    std::vector<std::vector<std::vector<uint32_t>>> alone(kThreads, std::vector<std::vector<uint32_t>>(kFrames));
    for (int t = 0; t < kThreads; ++t)
        render(t, alone[t]);
    std::vector<std::vector<std::vector<uint32_t>>> together(kThreads, std::vector<std::vector<uint32_t>>(kFrames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(render, t, std::ref(together[t]));
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kFrames; ++k)
            ASSERT_EQ(firstDifference(together[t][k], alone[t][k], width), "") << "instance " << t << ", frame " << k;
}

} // namespace
