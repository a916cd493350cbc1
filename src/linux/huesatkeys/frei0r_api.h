// The frei0r interface as the system's header declares it. That header has
// no C++ guards of its own.
#pragma once
extern "C" {
#include <frei0r.h>
}
