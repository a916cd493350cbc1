// A test's scratch folder removed with all it holds, for the native tests.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

// As `rm -rf` would, without a shell to quote the path for: a link is
// removed, not followed, and a folder that is not there is no fault. What
// cannot be removed stays, quietly: the test is about the code it runs,
// not about its own clean-up.
inline void removeTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
