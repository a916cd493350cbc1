#include "filter/pixel_loop.h"

RowFilter selectRowFilter() {
    return filterRowScalar;
}
