// The stages of the render-only probe program, by its exit status.
#pragma once

enum RenderOnlyStage {
    RENDER_ONLY_PASSED,
    COMMON_CONTROLS_AT_START,
    RENDER_FAILED,
    COMMON_CONTROLS_AFTER_RENDER,
    DIALOG_FAILED,
    COMMON_CONTROLS_NOT_LOADED,
    RENDER_ONLY_STAGE_COUNT
};

inline const char* const kRenderOnlyStages[RENDER_ONLY_STAGE_COUNT] = {
    "passed",
    "comctl32 is loaded before the module is",
    "loading hue.vft or rendering through it failed",
    "rendering loaded comctl32",
    "the settings dialog did not come up or was not cancelled",
    "the settings dialog came up without loading comctl32",
};
