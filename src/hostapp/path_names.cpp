/*
 * Takes the text from the last dot on, provided that no separator or drive colon comes after that
 * dot.
 */
#include "hostapp/path_names.h"

#include <algorithm>
#include <cctype>

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    const size_t dot = path.find_last_of('.');
    // In "a.b\c" the dot belongs to a directory.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}
