/*
 * Empties a prefix folder, subfolders included, but keeps three named files at its top level. Two
 * functions call each other to walk the tree, working from open folder descriptors and not from
 * paths, and links are removed without being followed.
 */
#include "linux/wine_run/half_made_prefix.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/wine_run/prefix_files.h"

namespace wine_run {

namespace {

bool removeEntry(int folder, const char* name);

// Every entry of `folder` but those `keep` says to keep.
template <typename Keep>
bool removeEntries(int folder, Keep keep) {
    // closedir closes the descriptor it was given, so it gets a copy and the caller's stays open.
    const int listed = dup(folder);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        if (listed >= 0)
            close(listed);
        return false;
    }
    bool removed = true;
    while (const dirent* entry = readdir(entries)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || keep(name))
            continue;
        // The removal stands first, so one failure does not stop the others from being tried.
        removed = removeEntry(folder, name) && removed;
    }
    closedir(entries);
    return removed;
}

bool removeEntry(int folder, const char* name) {
    struct stat entry;
    // An entry that is already gone counts as removed.
    if (fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(entry.st_mode))
        return unlinkat(folder, name, 0) == 0 || errno == ENOENT; // a link itself, never what it names
    const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    // Nothing is kept below the top level, since a folder must be empty before it can be removed.
    const bool emptied = removeEntries(inner, [](const char*) { return false; });
    close(inner);
    return emptied && unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

} // namespace

bool emptyHalfMadePrefix(int prefix) {
    return removeEntries(prefix, [](const char* name) {
        return std::strcmp(name, kSetupLock) == 0 || std::strcmp(name, kJobsFile) == 0 ||
               std::strcmp(name, kMakingNote) == 0;
    });
}

} // namespace wine_run
