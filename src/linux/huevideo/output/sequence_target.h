// The pictures a job writes as a numbered sequence (shot%03d.png): written
// into a folder of the job's own beside them, then moved into place, all of
// them, only when the job is complete; a failed job leaves none.
#pragma once
#include <string>
#include <vector>

class SequenceTarget {
public:
    // `pattern`: a name with one printf-style number (%d, %03d) in its last
    // part. Refuses (a failure at "output") a pattern without one, or whose
    // folder is missing or not writable; makes the job's folder there
    // (hidden, made by this job alone).
    SequenceTarget(const std::string& pattern, bool mayReplace);
    // Removes the job's folder and what is in it unless committed.
    ~SequenceTarget();
    SequenceTarget(const SequenceTarget&) = delete;
    SequenceTarget& operator=(const SequenceTarget&) = delete;

    // The pattern in the job's folder, which the muxer writes to.
    const std::string& temporaryPattern() const { return temporaryPattern_; }
    // Moves every picture into the pattern's folder. A failure at "output",
    // none moved, where one of their names is taken and `mayReplace` was
    // not given.
    void commit();

private:
    std::string pattern_, folder_, temporaryFolder_, temporaryPattern_;
    bool mayReplace_ = false, committed_ = false;
};

// Whether `name`'s last part holds a printf-style number (%d, %03d), as the
// image2 muxer numbers its pictures.
bool isNumberedPattern(const std::string& name);
