// An output file that appears whole or not at all: everything is written to
// a temporary file beside it, which replaces the file only when complete.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OutputFile {
public:
    // Creates the temporary file beside `path`, named ".vfhost-<process>-<n>"
    // and `path`'s extension (kept for writers that go by it).
    // Fails, naming the path, when `path` is a folder or a read-only file, or
    // its folder is missing or takes no new files.
    explicit OutputFile(const std::string& path);
    // Deletes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const void* bytes, size_t count);
    // For writers that open files by name: closes our handle on the temporary
    // file, which the writer then fills itself.
    const std::wstring& handOverTempPath();
    // Closes the temporary file and moves it onto `path` (a read-only file
    // there is refused, even one made so since the start).
    void commit();

    const std::string& path() const { return path_; }

private:
    std::string path_; // UTF-8, for messages
    std::wstring widePath_;
    std::string tempPath_;
    std::wstring wideTempPath_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

// Fails as OutputFile does when nothing can be written at `path`; for
// commands to find out before they start their work.
void checkOutputPath(const std::string& path);

// Deletes every temporary file not yet committed (for a program on its way
// out: interrupted, or stopped by a fault).
void deleteLiveTemporaryFiles();

// Whether two paths name one file (through links, other spellings, Z:).
bool isSameFile(const std::string& a, const std::string& b);
// Fails, naming both, when `output` is the file `input`.
void refuseToReplaceInput(const std::string& output, const std::string& input);

// The bytes free to this user on the disk that holds `path`'s folder
// (UINT64_MAX when unknown).
uint64_t freeBytesBeside(const std::string& path);
// Fails, naming the path and both figures, when `bytes` would not fit
// beside `path` (standard output, "-", always fits): found before any work.
void checkRoomFor(const std::string& path, uint64_t bytes);

// Writes `bytes` to `path` whole or not at all.
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
