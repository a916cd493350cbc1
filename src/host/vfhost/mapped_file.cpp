/*
 * Opens an input file once, keeps one read-only mapping over it, and hands out a separate view for
 * each range asked for. The open file gives the size and the mapping, and the mapping gives the
 * views. A view owns its mapped pages and releases them when dropped or assigned over.
 */
#include "host/vfhost/mapped_file.h"

#include "host/vfhost/fault_line.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/output_file.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/system_error_text.h"

namespace {

uint64_t allocationGranularity() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

// A `size` of 0 makes the mapping as long as the file is now.
HANDLE newMapping(HANDLE file, DWORD protection, uint64_t size, const std::string& name) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, protection, static_cast<DWORD>(size >> 32),
                                        static_cast<DWORD>(size), nullptr);
    if (mapping == nullptr)
        fail(name + ": cannot be mapped (" + systemErrorText(GetLastError()) + ")");
    return mapping;
}

} // namespace

// MapViewOfFile takes only offsets that are multiples of the allocation granularity, so the view
// starts at the boundary at or below `offset` and grows by the distance. With a granularity of
// 65536, offset 70000 and 1000 bytes give start 65536 and lead 4464: 5464 bytes are mapped, and
// data() points 4464 past base_.
FileView mapFileView(HANDLE mapping, DWORD access, uint64_t offset, size_t bytes, const std::string& name) {
    static const uint64_t granularity = allocationGranularity();
    const uint64_t start = offset - offset % granularity;
    const size_t lead = static_cast<size_t>(offset - start);
    FileView view;
    view.base_ =
        MapViewOfFile(mapping, access, static_cast<DWORD>(start >> 32), static_cast<DWORD>(start), lead + bytes);
    if (view.base_ == nullptr)
        fail(name + ": cannot map " + std::to_string(bytes) + " bytes at " + std::to_string(offset) + " (" +
             systemErrorText(GetLastError()) + ")");
    view.at_ = static_cast<uint8_t*>(view.base_) + lead;
    return view;
}

FileView::FileView(FileView&& other) noexcept : base_(other.base_), at_(other.at_) {
    other.base_ = nullptr;
    other.at_ = nullptr;
}

FileView& FileView::operator=(FileView&& other) noexcept {
    // Without this check, reset() would unmap the very view being assigned.
    if (this != &other) {
        reset();
        base_ = other.base_;
        at_ = other.at_;
        other.base_ = nullptr;
        other.at_ = nullptr;
    }
    return *this;
}

FileView::~FileView() {
    reset();
}

// Unmapping needs base_, not at_. Clearing both lets the destructor run harmlessly after an
// earlier reset or a move.
void FileView::reset() {
    if (base_ != nullptr)
        UnmapViewOfFile(base_);
    base_ = nullptr;
    at_ = nullptr;
}

bool isMappableFile(const std::string& path) {
    if (path == "-")
        return false;
    HANDLE file =
        CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false; // opening it again says why
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

MappedInput::MappedInput(const std::string& path) : path_(path) {
    // Writing is not shared, unlike in isMappableFile: a file that another program holds open for
    // writing passes there and fails here.
    file_ = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        fail(path + ": cannot be read (" + systemErrorText(GetLastError()) + ")");
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size))
        fail(path + ": cannot be read (" + systemErrorText(GetLastError()) + ")");
    size_ = static_cast<uint64_t>(size.QuadPart);
    noteMappedInput(path);
    if (size_ > 0) // an empty file has no mapping
        mapping_ = newMapping(file_, PAGE_READONLY, 0, path);
}

MappedInput::~MappedInput() {
    // Views still held stay valid, since the system keeps the mapping alive until the last is
    // unmapped.
    if (mapping_ != nullptr)
        CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

FileView MappedInput::view(uint64_t offset, size_t bytes) const {
    // A page past the end of the file would fault in the filter; most files
    // that shrink are found here, and the fault filter names the rest.
    LARGE_INTEGER now;
    // A range that ends exactly at the file's end passes. When the size cannot be read, the check
    // is skipped and the mapping call decides.
    if (GetFileSizeEx(file_, &now) && static_cast<uint64_t>(now.QuadPart) < offset + bytes)
        fail(path_ + ": the file shrank while it was read (from " + std::to_string(size_) + " to " +
             std::to_string(now.QuadPart) + " bytes); nothing was written");
    return mapFileView(mapping_, FILE_MAP_READ, offset, bytes, path_);
}
