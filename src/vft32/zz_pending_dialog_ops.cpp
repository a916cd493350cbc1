// TEMPORARY: placeholders for the preview dialog's operations until their own
// files land; delete this file then.
#include "host/vft32.h"

VFT32_API INT_PTR CALLBACK PreviewDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
VFT32_API int32_t HUE_CDECL vft32CloseTimer(void) { return 0; }
VFT32_API int32_t HUE_CDECL vft32OpenTimer(PreviewContext*) { return 0; }
