// Calling conventions and stack handling shared by every record and procedure
// that crosses to the host.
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
#define HUE_ASSERT_LAYOUT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field " offset")
#else
#define HUE_ASSERT_LAYOUT(type, field, offset) static_assert(true, "")
#endif
