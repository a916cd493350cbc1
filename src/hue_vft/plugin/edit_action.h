// The edit action: the settings dialog on a working copy of the key sequence.
#pragma once
#include <cstdint>

#include "core/abi/action_request.h"

// 1 when the edited copy replaced the host's sequence, 0 otherwise (cancelled,
// the copy failed, or the dialog never showed).
int32_t editAction(const ActionRequest& copy);
