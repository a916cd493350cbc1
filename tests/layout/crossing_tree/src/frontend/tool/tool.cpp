// A front end on the core only.
#include "core/abi/shared.h"
