// The file a job writes: checked before any work, written under a temporary
// name beside it, and put in its place only when complete.
//
// Its folder is found once, at the start (see output_place.h: a link in a
// shared folder is followed only as the kernel's rule for such folders
// would), and held open: the temporary is made, renamed and removed through
// that descriptor. A folder moved while the job runs (`mv d d.old; mkdir d`)
// takes the job's files with it, and the output is put in that folder, now
// d.old, and a line says so; nothing is left behind in either.
//
// The temporary file is made by this process alone (O_CREAT|O_EXCL|
// O_NOFOLLOW: a link planted at its name is refused, never written through)
// and written through the descriptor it was made with. While the job runs
// the file is locked; a temporary of this output that no one holds locked
// was left by a job that was killed, and the next job of that output
// removes it.
#pragma once
#include <string>
#include <sys/types.h>

#include "linux/huevideo/output/output_place.h"

class OutputTarget {
public:
    // Refuses (a failure at the stage "output", the file untouched) a path
    // whose folder is missing or not writable, a folder of that name, an
    // existing file that may not be written, and the input itself. An
    // output that is a link to a file is written where the link points, and
    // the link stays (but see output_place.h for links in shared folders,
    // which are refused). Unless `mayReplace` (the user's -y), a file that was
    // not there when the job began is not replaced when it ends.
    OutputTarget(const std::string& path, const std::string& inputPath, bool mayReplace);
    // Removes the temporary file unless committed.
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    const std::string& path() const { return path_; }
    // Where the job writes until it commits: a hidden name in the same folder
    // (for messages; the bytes go through descriptor()).
    const std::string& temporaryPath() const { return temporary_; }
    // The temporary file, open for reading and writing.
    int descriptor() const { return fd_; }
    // Writes the file to the disk and renames it over the output, which
    // keeps the mode of the file it replaces. A failure at "output", the
    // temporary removed, if a file the user did not agree to replace has
    // appeared at the output's name meanwhile. Where the folder was moved
    // meanwhile, a warning names the place the output is in now.
    void commit();

private:
    std::string path_; // as the user named it, for messages
    OutputPlace place_;
    std::string replaced_;      // the file that is replaced, for messages: path_, or where its links lead
    std::string temporaryName_; // in the folder held
    std::string temporary_;     // the same with the folder's path, for messages
    int fd_ = -1;
    bool committed_ = false;
    bool replaceAny_ = false; // the output existed (and the user agreed), or -y
};

// Where the last output committed went, if its folder was moved while the
// job ran (empty otherwise): the place the job's last line names.
const std::string& movedOutputPlace();

// The temporaries of the output `name` in the open folder `folder` that
// jobs killed before they ended left there (named as OutputTarget names
// them, and locked by no one): removed. Returns how many were.
int removeStaleTemporaries(int folder, const std::string& name);
