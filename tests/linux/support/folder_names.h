// What a folder holds, for the native tests that check what a job left
// beside its output (temporaries are hidden names, so those count too).
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>

// Every name in `dir` but "." and "..". A folder that cannot be read fails
// the calling test rather than reading as empty: "nothing was left there"
// must not pass because the folder itself is gone.
inline std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        ADD_FAILURE() << dir << ": the folder cannot be read (" << std::strerror(errno) << ")";
        return names;
    }
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    closedir(d);
    return names;
}
