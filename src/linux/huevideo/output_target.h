// The file a job writes: checked before any work, written under a temporary
// name beside it, and put in its place only when complete.
#pragma once
#include <string>

class OutputTarget {
public:
    // Refuses (a failure at the stage "output", the file untouched) a path
    // whose folder is missing or not writable, a folder of that name, an
    // existing file that may not be written, and the input itself.
    OutputTarget(const std::string& path, const std::string& inputPath);
    // Removes the temporary file unless committed.
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    const std::string& path() const { return path_; }
    // Where the job writes until it commits: a hidden name in the same folder.
    const std::string& temporaryPath() const { return temporary_; }
    // Renames the temporary file over the output.
    void commit();

private:
    std::string path_, temporary_;
    bool committed_ = false;
};
