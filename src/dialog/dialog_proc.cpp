// FIRST CUT, to be completed: only the end of the dialog is handled yet.
#include "dialog/dialog_proc.h"

extern "C" HUE_ENTRY INT_PTR CALLBACK hueDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}
