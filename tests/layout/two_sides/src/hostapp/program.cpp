// The host program reaching into the host library.
#include <windows.h>

#include "abi/shared.h"
#include "keys/core.h"
#include "vft32/library.h"
