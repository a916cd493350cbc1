// Shows one of the module's texts through the host's message callback.
#pragma once
#include <cstddef>

#include "core/abi/action_request.h"

// Loads string `id` into a buffer of `bufferSize` bytes (ANSI code page) and
// passes it to `messageProc` with 1, 0, the text, 0.
void reportString(MessageProc messageProc, unsigned id, size_t bufferSize);
