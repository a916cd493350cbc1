// A file read whole: pictures, and key lists named on the command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The bytes of the file at `path` (UTF-8). Fails, naming the file, when it
// cannot be opened or read, or is 2 GiB or more.
std::vector<uint8_t> readWholeFile(const std::string& path);
