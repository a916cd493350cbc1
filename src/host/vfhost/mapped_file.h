// Frame files read through file mappings: the filter reads the input's pages
// straight from the system's file cache, with no copy through buffers of our
// own. A 32-bit process cannot map a whole clip, so each frame is a view of
// its own. (Outputs are written, not mapped: a mapped page that the disk has
// no room for faults in the filter, where no error can be told.)
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
    friend FileView mapFileView(HANDLE mapping, DWORD access, uint64_t offset, size_t bytes, const std::string& name);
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
    // `bytes` from `offset`, which must lie within the file. Fails when the
    // file no longer reaches that far (it shrank since it was opened).
    FileView view(uint64_t offset, size_t bytes) const;

private:
    std::string path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    uint64_t size_ = 0;
};
