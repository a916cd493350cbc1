// The frei0r entry points: the plug-in's description, its instances and
// their parameters, and the frame update. Nothing else is exported.
#include <cstdio>
#include <new>

#include "hue_version.h"
#include "linux/huesatkeys/frei0r_api.h"
#include "linux/huesatkeys/frei0r_params.h"
#include "linux/huesatkeys/hue_instance.h"
#include "linux/huesatkeys/stay_loaded.h"

#if defined(_WIN32)
#define HUE_FREI0R_EXPORT // exports.def names them
#else
#define HUE_FREI0R_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr int32_t kLargestSide = 8192;

HueInstance* instanceOf(f0r_instance_t instance) {
    return static_cast<HueInstance*>(instance);
}

} // namespace

extern "C" {

HUE_FREI0R_EXPORT int f0r_init(void) {
    stayLoaded();
    return 1;
}

HUE_FREI0R_EXPORT void f0r_deinit(void) {}

HUE_FREI0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    // The name every host shows; GStreamer also makes its element's name
    // of it (frei0r-filter-hue-and-saturation-shift), so it holds only
    // letters and blanks.
    info->name = "Hue and Saturation Shift";
    info->author = "The hue.vft developers";
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = HUE_VERSION_MAJOR;
    info->minor_version = HUE_VERSION_MINOR;
    info->num_params = PARAM_COUNT;
    info->explanation =
        "Turns every pixel's hue and raises or lowers its saturation in an integer HSV model that keeps each "
        "pixel's largest channel; the shifts may be key-framed over the clip's time. Alpha is kept";
}

HUE_FREI0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
    const Frei0rParamInfo* param = frei0rParamInfo(param_index);
    if (param == nullptr)
        return;
    info->name = param->name;
    info->type = param->type;
    info->explanation = param->explanation;
}

HUE_FREI0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        return nullptr;
    HueInstance* instance = new (std::nothrow) HueInstance;
    if (instance == nullptr)
        return nullptr;
    instance->width = width;
    instance->height = height;
    instance->rowFilter = selectRowFilter();
    return instance;
}

HUE_FREI0R_EXPORT void f0r_destruct(f0r_instance_t instance) {
    delete instanceOf(instance);
}

HUE_FREI0R_EXPORT void f0r_set_param_value(f0r_instance_t handle, f0r_param_t param, int param_index) {
    HueInstance* instance = instanceOf(handle);
    if (instance == nullptr || param == nullptr)
        return;
    switch (param_index) {
    case PARAM_HUE_SHIFT:
        instance->hueParam = clampedParam(*static_cast<const f0r_param_double*>(param));
        break;
    case PARAM_SATURATION_SHIFT:
        instance->saturationParam = clampedParam(*static_cast<const f0r_param_double*>(param));
        break;
    case PARAM_KEYS:
        // Nothing may unwind into the host; without memory for the keys the
        // frames follow the two shifts.
        try {
            setKeysText(*instance, *static_cast<const f0r_param_string*>(param));
        } catch (const std::bad_alloc&) {
            instance->haveKeys = false;
            std::fputs("huesatkeys: parameter Keys: no memory for the key list; frames follow Hue shift and "
                       "Saturation shift\n",
                       stderr);
        }
        break;
    case PARAM_TIME_IN_MILLISECONDS:
        instance->timeInMilliseconds = *static_cast<const f0r_param_bool*>(param) >= 0.5;
        break;
    case PARAM_HUE_DEGREES:
        instance->hueDegrees = clampedSignedParam(*static_cast<const f0r_param_double*>(param), kHueDegreesLimit);
        break;
    case PARAM_SATURATION_PERCENT:
        instance->saturationPercent =
            clampedSignedParam(*static_cast<const f0r_param_double*>(param), kSaturationPercentLimit);
        break;
    default:
        break;
    }
}

HUE_FREI0R_EXPORT void f0r_get_param_value(f0r_instance_t handle, f0r_param_t param, int param_index) {
    HueInstance* instance = instanceOf(handle);
    if (instance == nullptr || param == nullptr)
        return;
    switch (param_index) {
    case PARAM_HUE_SHIFT:
        *static_cast<f0r_param_double*>(param) = instance->hueParam;
        break;
    case PARAM_SATURATION_SHIFT:
        *static_cast<f0r_param_double*>(param) = instance->saturationParam;
        break;
    case PARAM_KEYS:
        // The host reads the text while the instance keeps it unchanged.
        *static_cast<f0r_param_string*>(param) = const_cast<char*>(instance->keysText.c_str());
        break;
    case PARAM_TIME_IN_MILLISECONDS:
        *static_cast<f0r_param_bool*>(param) = instance->timeInMilliseconds ? 1.0 : 0.0;
        break;
    case PARAM_HUE_DEGREES:
        *static_cast<f0r_param_double*>(param) = instance->hueDegrees;
        break;
    case PARAM_SATURATION_PERCENT:
        *static_cast<f0r_param_double*>(param) = instance->saturationPercent;
        break;
    default:
        break;
    }
}

HUE_FREI0R_EXPORT void f0r_update(f0r_instance_t handle, double time, const uint32_t* inframe, uint32_t* outframe) {
    HueInstance* instance = instanceOf(handle);
    if (instance == nullptr || inframe == nullptr || outframe == nullptr)
        return;
    noteFrameTime(*instance, time);
    updateFrame(*instance, time, inframe, outframe);
}

} // extern "C"
