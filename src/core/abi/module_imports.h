// The host library's operations, as the module imports them from Vft32.dll.
// All are cdecl but PreviewDlgProc, a Win32 dialog procedure.
#pragma once
#include <windows.h>

#include <cstdint>

#include "core/abi/frame_job.h"
#include "core/abi/option.h"

struct FilmRequest;
struct PreviewContext;

#if defined(VFT32_BUILDING)
#define VFT32_API extern "C" __declspec(dllexport)
#else
#define VFT32_API extern "C" __declspec(dllimport)
#endif

// Fills `copy` with a complete copy of `source`: keys and option records of its
// own, made through the source's key procedure. Nonzero on success; on failure
// nothing is held.
VFT32_API int32_t HUE_CDECL vft32DupKeySeq(const KeySeq* source, KeySeq* copy, int32_t optionSize);

// Frees the sequence's keys and option records; the header stays.
VFT32_API int32_t HUE_CDECL vft32FreeKeySeq(KeySeq* seq);

// Stores in *key the key for frameTime: with span above 1 one that has a key
// before it and brackets frameTime with it, otherwise the key in force.
VFT32_API int32_t HUE_CDECL vft32FindKey(const KeySeq* seq, Key** key, uint32_t span, uint32_t frameTime);

// Nonzero when the options in force at the two times are the same.
VFT32_API int32_t HUE_CDECL IsSameOption(const KeySeq* seq, KeyProc keyProc, uint32_t timeA, uint32_t timeB,
                                         int32_t optionSize);

// Renders the demonstration film of `request` with the module's procedures.
VFT32_API int32_t HUE_CDECL MakeFilm(FilmRequest* request, KeyProc keyProc, FilterProc filterProc, int32_t mode);

// The procedure of the settings dialog; lParam of WM_INITDIALOG is the context.
VFT32_API INT_PTR CALLBACK PreviewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Stop and restart the preview's play timer.
VFT32_API int32_t HUE_CDECL vft32CloseTimer(void);
VFT32_API int32_t HUE_CDECL vft32OpenTimer(PreviewContext* context);

// Trackbar set-up. range: low 16 bits the minimum, high 16 bits the maximum,
// both signed; range 0 and steps 0 move the position only.
VFT32_API int32_t HUE_CDECL SetSlider(HWND trackbar, uint32_t range, int32_t position, int32_t lineStep,
                                      int32_t pageStep);

// Up-down set-up of the control window `upDown` in `dialog`. range: low 16
// bits the upper bound, high 16 bits the lower, both signed; a nonzero buddyId
// ties that edit box of `dialog` to the control; range 0 and id 0 move the
// position only.
VFT32_API int32_t HUE_CDECL SetUpDownAttr(HWND dialog, HWND upDown, uint32_t range, int32_t buddyId, int32_t position);
