// The stages of the dialog-classes probe program, by its exit status.
#pragma once

// Gives the probe program and whoever reads its exit status one shared list of results, in which 0
// means passed. The last enumerator is a count and not a result; it sizes the text table.
enum DialogClassesStage {
    DIALOG_CLASSES_PASSED,
    LIBRARY_NOT_LOADED,
    CLASSES_AT_LOAD,
    REGISTER_REFUSED,
    CLASSES_NOT_THE_LIBRARY_S,
    COMMON_CLASSES_MISSING,
    CLASSES_AFTER_UNLOAD,
    UNUSED_LIBRARY_NOT_UNLOADED,
    DIALOG_CLASSES_STAGE_COUNT
};

// Indexed by the enum value, so a new stage needs its text at the same place in this list.
inline const char* const kDialogClassesStages[DIALOG_CLASSES_STAGE_COUNT] = {
    "passed",
    "Vft32.dll cannot be loaded, or has no vft32RegisterDialogClasses",
    "loading Vft32.dll registered a window class of the settings dialog",
    "vft32RegisterDialogClasses gave 0 on one of two threads",
    "a class of the library is missing, not global, or without a procedure of the library's",
    "the trackbar or the up-down class is missing",
    "a class of the library is still registered after it was unloaded",
    "Vft32.dll loaded again without a dialog stayed loaded after its FreeLibrary",
};
