// Copies into memory that another thread or process reads next, written
// around the cache: a frame of many megabytes is never read back by the
// thread that writes it, and an ordinary store first reads each line of the
// destination in (from memory, since the frame's last use was a ring's turn
// ago), which costs as much again as the write. Streaming stores write whole
// lines without reading them: a 1080p bgr24 frame takes a third of the time.
#pragma once
#include <cstddef>
#include <cstdint>

// `bytes` from `from` to `to`, the same bytes as memcpy. The stores are
// weakly ordered: call finishStreamedCopies() before another thread or
// process is told the data is there.
void copyStreamed(uint8_t* to, const uint8_t* from, size_t bytes);

// Every streamed store so far is visible before any later store.
void finishStreamedCopies();
