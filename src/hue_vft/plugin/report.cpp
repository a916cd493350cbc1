#include "hue_vft/plugin/report.h"

#include <windows.h>

#include "hue_vft/plugin/descriptor.h"

void reportString(MessageProc messageProc, unsigned id, size_t bufferSize) {
    char text[128] = {};
    if (bufferSize > sizeof text)
        bufferSize = sizeof text;
    LoadStringA(moduleInstance, id, text, static_cast<int>(bufferSize));
    messageProc(1, 0, text, 0);
}
