#include "linux/huevideo/frames/streamed_copy.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void copyStreamed(uint8_t* to, const uint8_t* from, size_t bytes) {
#if defined(__SSE2__)
    // The destination's unaligned head and tail by ordinary stores, the
    // 16-byte blocks between them streamed.
    const size_t head = std::min(bytes, size_t((16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15));
    std::memcpy(to, from, head);
    size_t at = head;
    for (; at + 16 <= bytes; at += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
    std::memcpy(to + at, from + at, bytes - at);
#else
    std::memcpy(to, from, bytes);
#endif
}

void finishStreamedCopies() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
