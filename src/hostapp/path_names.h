// File names as the commands read them.
#pragma once
#include <string>

// The extension of the last component of `path`, with its dot, in lower
// case; empty when it has none.
std::string lowerExtension(const std::string& path);
