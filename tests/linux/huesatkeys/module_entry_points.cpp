// The frei0r entry points of the built plug-in (HUE_FREI0R_MODULE_PATH),
// loaded as a host loads it: the contract cases linked with this file run
// against the library as it ships, its link, its exports and its
// initialisation included, in the tree's (sanitized) build. A plug-in that
// cannot be loaded, or lacks an entry point, ends the program with a line
// naming it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "linux/huesatkeys/frei0r_api.h"

namespace {

void* plugin() {
    static void* const handle = [] {
        void* loaded = dlopen(HUE_FREI0R_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr) {
            std::fprintf(stderr, "module_entry_points: %s: %s\n", HUE_FREI0R_MODULE_PATH, dlerror());
            std::exit(2);
        }
        return loaded;
    }();
    return handle;
}

template <typename Function>
Function entry(const char* name) {
    void* found = dlsym(plugin(), name);
    if (found == nullptr) {
        std::fprintf(stderr, "module_entry_points: %s exports no %s\n", HUE_FREI0R_MODULE_PATH, name);
        std::exit(2);
    }
    return reinterpret_cast<Function>(found);
}

} // namespace

extern "C" {

int f0r_init() {
    static const auto call = entry<int (*)()>("f0r_init");
    return call();
}
void f0r_deinit() {
    static const auto call = entry<void (*)()>("f0r_deinit");
    call();
}
void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    static const auto call = entry<void (*)(f0r_plugin_info_t*)>("f0r_get_plugin_info");
    call(info);
}
void f0r_get_param_info(f0r_param_info_t* info, int index) {
    static const auto call = entry<void (*)(f0r_param_info_t*, int)>("f0r_get_param_info");
    call(info, index);
}
f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    static const auto call = entry<f0r_instance_t (*)(unsigned int, unsigned int)>("f0r_construct");
    return call(width, height);
}
void f0r_destruct(f0r_instance_t instance) {
    static const auto call = entry<void (*)(f0r_instance_t)>("f0r_destruct");
    call(instance);
}
void f0r_set_param_value(f0r_instance_t instance, f0r_param_t value, int index) {
    static const auto call = entry<void (*)(f0r_instance_t, f0r_param_t, int)>("f0r_set_param_value");
    call(instance, value, index);
}
void f0r_get_param_value(f0r_instance_t instance, f0r_param_t value, int index) {
    static const auto call = entry<void (*)(f0r_instance_t, f0r_param_t, int)>("f0r_get_param_value");
    call(instance, value, index);
}
void f0r_update(f0r_instance_t instance, double time, const uint32_t* in, uint32_t* out) {
    static const auto call = entry<void (*)(f0r_instance_t, double, const uint32_t*, uint32_t*)>("f0r_update");
    call(instance, time, in, out);
}

} // extern "C"
