// The actions of a rendering run, the comparison and any other code.
#pragma once
#include <cstdint>

#include "core/abi/action_request.h"

// `copy` is the request as copied at entry; only `caller->instanceData` is
// written, after a successful begin.
int32_t renderAction(const ActionRequest& copy, ActionRequest* caller);
int32_t compareAction(const ActionRequest& copy);
