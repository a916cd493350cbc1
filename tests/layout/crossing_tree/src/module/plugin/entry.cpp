// The module reaching into the host.
#include <windows.h>

#include "host/library/library.h"
#include "local.h"
