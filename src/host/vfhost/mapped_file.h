// Frame files read and written through file mappings: the filter reads the
// input's pages and writes the output's straight in the system's file cache,
// with no copy through buffers of our own. A 32-bit process cannot map a
// whole clip, so each frame is a view of its own.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/vfhost/output_file.h"

// A view of part of a mapped file; unmapped when dropped.
class FileView {
public:
    FileView() = default;
    FileView(FileView&& other) noexcept;
    FileView& operator=(FileView&& other) noexcept;
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    uint8_t* data() const { return at_; }
    void reset();

private:
    friend FileView mapFileView(HANDLE mapping, DWORD access, uint64_t offset, size_t bytes,
                                const std::string& name);
    void* base_ = nullptr; // what MapViewOfFile gave, at an allocation boundary
    uint8_t* at_ = nullptr;
};

// Whether `path` is a file on a disk, which can be mapped (not a pipe, a
// terminal or a device such as /dev/null).
bool isMappableFile(const std::string& path);

// An input file mapped for reading.
class MappedInput {
public:
    explicit MappedInput(const std::string& path);
    ~MappedInput();
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    uint64_t size() const { return size_; }
    // `bytes` from `offset`, which must lie within the file.
    FileView view(uint64_t offset, size_t bytes) const;

private:
    std::string path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    uint64_t size_ = 0;
};

// An output file of a size known in advance, mapped for writing. Like
// OutputFile it is made beside its path and appears there only when
// committed; dropped uncommitted, it is deleted.
class MappedOutput {
public:
    MappedOutput(const std::string& path, uint64_t size);
    ~MappedOutput();
    MappedOutput(const MappedOutput&) = delete;
    MappedOutput& operator=(const MappedOutput&) = delete;

    FileView view(uint64_t offset, size_t bytes) const;
    // Every view must have been dropped: writes the file out and moves it
    // onto its path.
    void commit();

private:
    void close();

    OutputFile temp_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
};
