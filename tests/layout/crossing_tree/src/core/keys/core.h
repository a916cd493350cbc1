// The core reaching into a product.
#pragma once
#include "module/plugin/local.h"
