// Calling conventions and stack handling shared by every record and procedure
// that crosses to the host.
//
// What may run at the same time. The module starts no threads and takes no
// locks. The settings dialog is modal and runs, with its edit timer, on the
// thread that called the edit action; its state is module-wide, so there is
// one settings dialog at a time. The calls of one rendering run (begin, every
// frame, end) must not overlap, since each frame rewrites the run's row
// tables; different runs have row tables of their own and may run on
// different threads. The host library's operations may be called from any
// thread, as long as one key sequence is not changed by two calls at once.
#pragma once

#if defined(_WIN32)
#define HUE_CDECL __cdecl
#else
#define HUE_CDECL
#endif

// A host built by another compiler calls with the stack aligned to 4 bytes
// only; every function the host enters realigns before it spills SSE values.
#if defined(__i386__)
#define HUE_ENTRY __attribute__((force_align_arg_pointer))
#else
#define HUE_ENTRY
#endif

// The host's records are laid out for 32-bit Windows; their layout is only
// asserted there (the native build of the pure code has wider pointers).
#if defined(_WIN32) && !defined(_WIN64)
#define HUE_HOST_LAYOUT 1
#define HUE_ASSERT_LAYOUT(type, field, offset)                                                                         \
    static_assert(offsetof(type, field) == (offset), #type "." #field " offset")
#else
#define HUE_ASSERT_LAYOUT(type, field, offset) static_assert(true, "")
#endif
