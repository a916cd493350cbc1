// The module's instance handle, from which the dialog loads its texts. The
// entry function sets it when the module is loaded, before any dialog opens.
#pragma once
#include <windows.h>

extern HINSTANCE moduleInstance;
