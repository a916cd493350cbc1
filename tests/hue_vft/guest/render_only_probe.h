// The stages of the render-only probe program, by its exit status.
#pragma once

enum RenderOnlyStage {
    RENDER_ONLY_PASSED,
    COMMON_CONTROLS_AT_START,
    RENDER_FAILED,
    COMMON_CONTROLS_AFTER_RENDER,
    CONTROL_CLASSES_AFTER_RENDER,
    DIALOG_FAILED,
    DIALOG_ITEMS_WRONG,
    COMMON_CONTROLS_NOT_LOADED,
    RENDER_ONLY_STAGE_COUNT
};

inline const char* const kRenderOnlyStages[RENDER_ONLY_STAGE_COUNT] = {
    "passed",
    "comctl32 is loaded before the module is",
    "loading hue.vft or rendering through it failed",
    "rendering loaded comctl32",
    "loading Vft32.dll or rendering registered a window class of the settings dialog",
    "the settings dialog did not come up or was not cancelled",
    "an item of the settings dialog is missing or not of the host library's class",
    "the settings dialog came up without loading comctl32",
};
