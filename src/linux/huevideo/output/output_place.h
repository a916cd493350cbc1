// Where an output named by the user is written: a folder, held open for the
// whole job, and a name in it.
//
// The path is walked one name at a time, as the kernel would walk it, and a
// link on the way is followed only where the kernel's rule for links in
// shared folders (fs.protected_symlinks) would follow it, whether or not
// that rule is switched on here: in a folder that is sticky and writable by
// everyone (as /tmp is), a link made by another user than the one the job
// runs as decides nothing, unless that user owns the folder too. Such a
// link is refused in one line, and nothing is written.
#pragma once
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Whether the kernel's rule lets `user` follow a link whose own facts are
// `link`, found in the folder whose facts are `folder`.
bool mayFollowLink(const struct stat& link, const struct stat& folder, uid_t user);

class OutputPlace {
public:
    // A failure at the stage "output", naming `path`, for a folder on the
    // way that is missing, not a folder or cannot be entered, a link that
    // the rule does not follow, a link to nothing, or a path that names a
    // folder.
    explicit OutputPlace(const std::string& path);
    ~OutputPlace();
    OutputPlace(const OutputPlace&) = delete;
    OutputPlace& operator=(const OutputPlace&) = delete;

    // The folder, opened (O_PATH) once its links were walked: every file of
    // the job is made, renamed and removed through it, so that the job's
    // files stay together wherever the folder is moved meanwhile.
    int folder() const { return folder_; }
    // The folder's path as the walk reached it, for messages.
    const std::string& folderPath() const { return folderPath_; }
    // The output's name in the folder: no link (the links to it were
    // followed), and a file that may not exist yet.
    const std::string& name() const { return name_; }
    // The folder's path now; empty if it is where it was opened.
    std::string movedTo() const;

private:
    void walk(const std::string& path);

    int folder_ = -1;
    std::string folderPath_, name_;
    std::string openedAt_; // the folder's whole path when it was opened
};
