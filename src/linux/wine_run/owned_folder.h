// The cache folder and the prefix are the user's own: made with mode 700,
// opened without following a link, and refused (in one line naming the
// folder and its owner) when they belong to someone else or others can
// write them, as a folder planted in a shared cache by another user would.
#pragma once
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace wine_run {

enum class FolderVerdict {
    Own,            // the user's, and no one else can write it
    NotAFolder,     // a file or a link where the folder should be
    OthersOwn,      // another user's
    OthersCanWrite, // the user's, but group or others may write in it
};
FolderVerdict folderVerdict(const struct stat& folder, uid_t user);

// Whether a folder's entries can be replaced by anyone at all: writable by
// others and not sticky (the sticky bit, as /tmp has it, keeps each entry
// to its owner).
bool anyoneCanReplaceEntries(const struct stat& folder);

// The line a refusal prints.
std::string refusalLine(const std::string& path, const struct stat& folder, FolderVerdict verdict, uid_t user);

// Opens the folder `path` (made with mode 700 when missing, its missing
// parents too), refusing what folderVerdict refuses and a parent whose
// entries anyone can replace; an existing folder of the user's is
// narrowed to mode 700. Returns a descriptor of the folder, or -1 with the
// line to print in `failure`.
int openOwnFolder(const std::string& path, std::string& failure);

// Opens the entry `name` of the folder `folder` without following a link
// (O_NOFOLLOW, O_CLOEXEC and `flags`; made with mode 600).
int openInFolder(int folder, const char* name, int flags);

} // namespace wine_run
