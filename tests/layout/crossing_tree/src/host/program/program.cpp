// One side: the host program may use its own library.
#include "core/abi/shared.h"
#include "host/library/library.h"
