#include "vft32/library.h"
#include "abi/shared.h"
#include "keys/core.h"
