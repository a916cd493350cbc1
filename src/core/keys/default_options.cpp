#include "core/keys/key_proc.h"

const HueOption hueFirstKeyOption = {{}, -10, -10};
const HueOption hueLaterKeyOption = {{}, 10, 10};
