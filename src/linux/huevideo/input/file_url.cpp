#include "linux/huevideo/input/file_url.h"

std::string inputUrl(const std::string& path) {
    return path == "-" ? "pipe:0" : "file:" + path;
}

void literalNameOptions(AVDictionary** options) {
    av_dict_set(options, "pattern_type", "none", 0);
}
