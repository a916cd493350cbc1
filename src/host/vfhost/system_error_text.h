// The system's words for an error code, on one line, for messages.
#pragma once
#include <windows.h>

#include <string>

std::string systemErrorText(DWORD error);
