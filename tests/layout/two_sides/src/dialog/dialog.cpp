// One side: the dialog is the module too.
#include "plugin/local.h"
