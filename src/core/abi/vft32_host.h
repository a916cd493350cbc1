// Vft32.dll as our host program and its tests see it: the ten operations a
// filter module imports (abi/module_imports.h) plus what a host needs around them:
// making and deleting key sequences, the full film request, and counts of
// what the library holds.
//
// Time. A time is a frame number on the clip: 0 is the clip's first frame,
// and a key at time t takes effect at frame t. A sequence's first key is at 0
// and its last at endTime, the clip's last frame. Times are unsigned 32-bit
// numbers, compared and subtracted as such.
//
// Span. The `span` handed to vft32FindKey (and by the host to the module's
// frame action) is the number of frames of the clip the filter runs on. 0 or 1
// is a still picture: it shows the key in force at its time, as it is. Above
// 1 the clip moves, and its options glide from key to key: the key found
// brackets the time with the key before it, and the pair is interpolated.
//
// Ownership. A sequence's key array is the library's (Windows global memory).
// Its option records are made through the sequence's key procedure
// (KEY_ALLOC, filled with KEY_COPY) when it has one, otherwise by the library
// itself (optionSize zero-filled bytes of movable global memory, locked). The
// library remembers who made each record: its own records it releases itself,
// the others through the sequence's key procedure (KEY_FREE), or the one that
// made them when the sequence no longer has one. It releases nothing it did
// not make.
//
// Every operation may be called from any thread; one sequence must not be
// changed by two calls at once.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "core/abi/film_request.h"
#include "core/abi/frame_job.h"
#include "core/abi/module_imports.h"
#include "core/abi/option.h"

// ---- Key sequences ------------------------------------------------------

// A new sequence of `count` (at least 1) keys at `times`, ascending (equal
// times allowed), each with a zero-filled option record made through keyProc,
// or by the library when keyProc is null (optionSize bytes, 1..65536).
// endTime is the last key's time, reserved0 is 0. Null on any failure, with
// nothing held. The header is the library's too: vft32DeleteKeySeq ends it.
VFT32_API KeySeq* HUE_CDECL vft32NewKeySeq(int32_t count, const uint32_t* times, KeyProc keyProc, int32_t optionSize);

// Frees the sequence's keys and options (as vft32FreeKeySeq) and its header.
// 1 when done; 0, touching nothing, for a header the library did not make.
VFT32_API int32_t HUE_CDECL vft32DeleteKeySeq(KeySeq* seq);

// The operations of abi/module_imports.h, as this library does them:
//
// vft32DupKeySeq(source, copy, optionSize): 1 when `copy` holds a complete
//   copy: reserved0, endTime, count and keyProc of the source, a key array of
//   its own and an option record of its own for every key, made through the
//   source's key procedure or by the library. 0 for a source without keys or
//   with a key without an option record, or when an allocation fails: what was
//   made is released again and `copy` is left exactly as it was.
//
// vft32FreeKeySeq(seq): releases the sequence's option records and key array,
//   then sets `keys` to null and `count` to 0, so that a second call does
//   nothing; endTime, reserved0 and keyProc stay. 1 when done, 0 for a key
//   array the library did not make (nothing is then released).
//
// vft32FindKey(seq, &key, span, frameTime): stores a key of the sequence.
//   span 0 or 1: the key in force, the last key at or before frameTime.
//   span above 1: the first key later than frameTime, but never the first key
//   and at most the last, so that it and the key before it bracket frameTime.
//   At a key's own time the pair is the one that starts there, at the last
//   key's time the last pair (keys 0, 5, 9: time 0 pairs 0 and 5, time 5 pairs
//   5 and 9, time 9 pairs 5 and 9); either way the interpolation gives a
//   whole copy of that key's option.
//   Result 1 when the stored key is as described. Result 0 when it cannot be:
//   frameTime before the first key (the pair of the first two keys, or the
//   first key, is stored), after the last key with span above 1 (the last two
//   keys are stored: interpolating them extrapolates), or a sequence of one
//   key with span above 1 (that key is stored: it has no key before it, and the
//   caller must not read one). A sequence without keys stores null.
//
// IsSameOption(seq, keyProc, timeA, timeB, optionSize): 1 when the options in
//   force at the two times have the same hueShift and saturationShift; the
//   reserved bytes do not count, since an interpolated record keeps whatever
//   its reserved bytes held. The option at a time is found as a rendered frame
//   gets it: interpolated (KEY_INTERPOLATE) between the key pair that
//   vft32FindKey gives for a span above 1, a whole copy at a key's own time;
//   before the first key and after the last the nearest end key's option holds
//   (KEY_COPY). Its two working records are made and released through keyProc.
//   0 when they differ, and also when they cannot be found (no keys, a null
//   keyProc, optionSize below 28, an allocation or interpolation refused): a
//   host then renders the frames again, which is never wrong.
//
// MakeFilm(request, keyProc, filterProc, mode): see the film request below.

// ---- The demonstration film ---------------------------------------------

// MakeFilm's mode: every frame from time 0 to the film sequence's endTime. A
// mode of 0 or more renders the one frame at that time; other modes are
// refused.
constexpr int32_t FILM_ALL_FRAMES = -1;

// Receives each rendered frame: its time, the options it was rendered with and
// its pixels in the request's format, all valid for the call only. Nonzero
// goes on; 0 stops the film, and MakeFilm then ends the run and returns 0.
typedef int32_t(HUE_CDECL* FilmFrameProc)(void* user, uint32_t time, const HueOption* option, const uint8_t* bits,
                                          const BITMAPINFOHEADER* format);

// The host's film request in full. Its first three words are those the module
// sees as FilmRequest; the module reads filmSeq only.
//
// MakeFilm renders the film sequence's options on one picture: for each time
// of the mode it finds the options in force as IsSameOption does, through
// keyProc (one working record made through keyProc for the run), and has
// filterProc render the picture with them into the frame's slot of `frames`
// or, without `frames`, into a frame buffer of the library's. The filter sees
// a whole run: one begin job, one frame job per time, one end job, with 24-bit
// bottom-up frames, frameMode 0 and frameModeGate 0. Each frame goes to
// frameProc when there is one.
//
// Result 1 when every frame was rendered and handed out. 0, and nothing is
// rendered, for: a request whose `size` is not that of this record, a null
// procedure, no film sequence or one without keys, a refused mode, a format
// that is not 24-bit with positive width and height (at most 2^31 - 1 bytes a
// frame), null source bits, neither frames nor frameProc, or a `frames` buffer
// with room for fewer frames than the film has. 0 also when an allocation
// fails, the filter reports anything but 1, or frameProc stops the film; the
// run is ended all the same. framesMade always tells how many frames were
// handed out.
//
// MakeFilm writes only framesMade, the frames and its own records: the
// sequence, its keys, their option records and the picture are left as they
// were, and nothing of the request is kept after the call.
struct Vft32FilmRequest {
    uint32_t size;                  // sizeof(Vft32FilmRequest), 40
    uint32_t reserved4;             // 0
    KeySeq* filmSeq;                // the film's sequence
    const BITMAPINFOHEADER* format; // the picture: 24-bit, bottom-up
    const uint8_t* srcBits;         // the picture's pixels, rows 4-byte aligned
    uint8_t* frames;                // null, or frameCapacity frames, one after the other
    uint32_t frameCapacity;         // frames that `frames` has room for
    FilmFrameProc frameProc;        // null, or called with every frame
    void* frameUser;                // handed to frameProc
    uint32_t framesMade;            // written: frames handed out
};

// The bytes of one film frame of `format`: rows of 3 bytes a pixel, each
// rounded up to 4 bytes. 0 for a format MakeFilm refuses.
VFT32_API uint32_t HUE_CDECL vft32FilmFrameBytes(const BITMAPINFOHEADER* format);

// ---- The settings dialog's picture -------------------------------------

// Copies the host's picture for every later settings dialog: a 24-bit BI_RGB
// picture, bottom-up or top-down, at most 16384 pixels each way. A null
// format goes back to the generated picture. 1 when taken; 0, keeping the
// picture as it was, for any other format or null bits.
VFT32_API int32_t HUE_CDECL vft32SetPreviewPicture(const BITMAPINFOHEADER* format, const void* bits);

// ---- The settings dialog's classes --------------------------------------

// Registers, for the whole process, every window class the settings dialog's
// items are made of: the library's key strip, position mover and icon
// buttons, and the common controls' trackbar and up-down. A host calls it
// before it asks a module for its settings dialog; the library registers
// none of them when it is loaded, so that a host that only renders never
// touches the window manager. Calling it again, or from two threads at
// once, is harmless. 1 when all five are there, else 0.
VFT32_API int32_t HUE_CDECL vft32RegisterDialogClasses();

// ---- Diagnostics --------------------------------------------------------

// What the library holds at the moment: option records it made (itself or
// through a key procedure) and has not released, key arrays, and sequence
// headers made by vft32NewKeySeq.
struct Vft32Counts {
    int32_t optionRecords;
    int32_t keyArrays;
    int32_t sequences;
};

VFT32_API void HUE_CDECL vft32GetCounts(Vft32Counts* counts);

#if HUE_HOST_LAYOUT
static_assert(sizeof(Vft32FilmRequest) == 40, "Vft32FilmRequest size");
HUE_ASSERT_LAYOUT(Vft32FilmRequest, size, 0x00);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, reserved4, 0x04);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, filmSeq, 0x08);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, format, 0x0C);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, srcBits, 0x10);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, frames, 0x14);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, frameCapacity, 0x18);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, frameProc, 0x1C);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, frameUser, 0x20);
HUE_ASSERT_LAYOUT(Vft32FilmRequest, framesMade, 0x24);
static_assert(offsetof(Vft32FilmRequest, filmSeq) == offsetof(FilmRequest, filmSeq),
              "the module's view of the film request");
static_assert(sizeof(Vft32Counts) == 12, "Vft32Counts size");
#endif
