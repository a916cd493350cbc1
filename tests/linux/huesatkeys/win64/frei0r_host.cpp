// A small frei0r host for 64-bit Windows that uses a plug-in as the Windows
// builds of Shotcut and Kdenlive (MLT) do: LoadLibrary, the entry points by
// name, f0r_init, the plug-in's and its parameters' info, and instances
// that filter frames on several threads at once, each instance its own
// thread's. It prints the info and writes the frames of the first thread;
// the other threads' frames must be the same bytes.
//
//   frei0r_host PLUGIN WIDTHxHEIGHT FRAMES THREADS IN OUT [INDEX=VALUE]...
//
// IN holds FRAMES raw RGBA frames; OUT gets them filtered. Frame k is given
// time k / 25 seconds, as MLT gives it at 25 frames a second. A parameter
// that the plug-in calls a string takes VALUE as it is, any other VALUE as a
// number. Exit 0 when all went through, 1 with a line naming what did not.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <frei0r.h>
}

namespace {

struct Plugin {
    int (*init)();
    void (*deinit)();
    void (*pluginInfo)(f0r_plugin_info_t*);
    void (*paramInfo)(f0r_param_info_t*, int);
    f0r_instance_t (*construct)(unsigned, unsigned);
    void (*destruct)(f0r_instance_t);
    void (*setParam)(f0r_instance_t, f0r_param_t, int);
    void (*getParam)(f0r_instance_t, f0r_param_t, int);
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*);
};

struct Setting {
    int index;
    std::string value;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "frei0r_host: %s\n", what.c_str());
    std::exit(1);
}

template <typename F>
void entry(HMODULE module, const char* name, F& to) {
    FARPROC address = GetProcAddress(module, name);
    if (address == nullptr)
        fail(std::string("the plug-in exports no ") + name);
    to = reinterpret_cast<F>(reinterpret_cast<void*>(address));
}

std::vector<uint8_t> readAll(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        fail(std::string(path) + ": cannot be read");
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// One thread's run: its own instance, the settings, every frame.
std::vector<uint32_t> render(const Plugin& plugin, const std::vector<int>& types, unsigned width, unsigned height,
                             int frames, const std::vector<Setting>& settings, const std::vector<uint32_t>& in) {
    f0r_instance_t instance = plugin.construct(width, height);
    if (instance == nullptr)
        fail("f0r_construct gave no instance");
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint32_t> out(in.size());
    for (int k = 0; k < frames; ++k) {
        // As MLT does, every parameter set again before each frame.
        for (const Setting& setting : settings) {
            if (types[setting.index] == F0R_PARAM_STRING) {
                f0r_param_string text = const_cast<char*>(setting.value.c_str());
                plugin.setParam(instance, &text, setting.index);
            } else {
                f0r_param_double number = std::strtod(setting.value.c_str(), nullptr);
                plugin.setParam(instance, &number, setting.index);
            }
        }
        plugin.update(instance, k / 25.0, &in[k * pixels], &out[k * pixels]);
    }
    plugin.destruct(instance);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 7)
        fail("usage: frei0r_host PLUGIN WIDTHxHEIGHT FRAMES THREADS IN OUT [INDEX=VALUE]...");
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i) {
        char text[4096];
        if (WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, sizeof text, nullptr, nullptr) == 0)
            fail("an argument does not convert");
        args.push_back(text);
    }
    unsigned width = 0, height = 0;
    if (std::sscanf(args[0].c_str(), "%ux%u", &width, &height) != 2 || width == 0 || height == 0)
        fail("size " + args[0] + ": not WIDTHxHEIGHT");
    const int frames = std::atoi(args[1].c_str());
    const int threads = std::atoi(args[2].c_str());
    if (frames < 1 || threads < 1)
        fail("frames and threads must be at least 1");

    HMODULE module = LoadLibraryW(argv[1]);
    if (module == nullptr)
        fail("LoadLibrary fails with error " + std::to_string(GetLastError()));
    Plugin plugin;
    entry(module, "f0r_init", plugin.init);
    entry(module, "f0r_deinit", plugin.deinit);
    entry(module, "f0r_get_plugin_info", plugin.pluginInfo);
    entry(module, "f0r_get_param_info", plugin.paramInfo);
    entry(module, "f0r_construct", plugin.construct);
    entry(module, "f0r_destruct", plugin.destruct);
    entry(module, "f0r_set_param_value", plugin.setParam);
    entry(module, "f0r_get_param_value", plugin.getParam);
    entry(module, "f0r_update", plugin.update);
    if (plugin.init() != 1)
        fail("f0r_init fails");

    f0r_plugin_info_t info = {};
    plugin.pluginInfo(&info);
    std::printf("name: %s\nfrei0r version: %d\ncolour model: %d\nparameters: %d\n", info.name, info.frei0r_version,
                info.color_model, info.num_params);
    std::vector<int> types(info.num_params > 0 ? info.num_params : 0);
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t param = {};
        plugin.paramInfo(&param, i);
        types[i] = param.type;
        std::printf("parameter %d: %s (type %d)\n", i, param.name, param.type);
    }

    std::vector<Setting> settings;
    for (size_t i = 5; i < args.size(); ++i) {
        const size_t equals = args[i].find('=');
        const int index = std::atoi(args[i].c_str());
        if (equals == std::string::npos || index < 0 || index >= info.num_params)
            fail("setting " + args[i] + ": not INDEX=VALUE of a parameter");
        settings.push_back(Setting{index, args[i].substr(equals + 1)});
    }

    const std::vector<uint8_t> bytes = readAll(args[3].c_str());
    const size_t frameBytes = static_cast<size_t>(width) * height * 4;
    if (bytes.size() != frameBytes * frames)
        fail(args[3] + " holds " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(frames) +
             " RGBA frames of " + args[0]);
    std::vector<uint32_t> in(bytes.size() / 4);
    std::memcpy(in.data(), bytes.data(), bytes.size());

    std::vector<std::vector<uint32_t>> outs(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] { outs[t] = render(plugin, types, width, height, frames, settings, in); });
    for (std::thread& thread : running)
        thread.join();
    for (int t = 1; t < threads; ++t)
        if (outs[t] != outs[0])
            fail("thread " + std::to_string(t) + "'s frames are not thread 0's");

    plugin.deinit();
    FreeLibrary(module);
    FILE* out = std::fopen(args[4].c_str(), "wb");
    if (out == nullptr || std::fwrite(outs[0].data(), 4, outs[0].size(), out) != outs[0].size() ||
        std::fclose(out) != 0)
        fail(args[4] + ": cannot be written");
    std::printf("%d frames of %s through %d threads, each the same bytes\n", frames, args[0].c_str(), threads);
    return 0;
}
