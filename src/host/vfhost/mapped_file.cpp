#include "host/vfhost/mapped_file.h"

#include "host/vfhost/host_failure.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/system_error_text.h"

namespace {

uint64_t allocationGranularity() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

HANDLE newMapping(HANDLE file, DWORD protection, uint64_t size, const std::string& name) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, protection, static_cast<DWORD>(size >> 32),
                                        static_cast<DWORD>(size), nullptr);
    if (mapping == nullptr)
        fail(name + ": cannot be mapped (" + systemErrorText(GetLastError()) + ")");
    return mapping;
}

} // namespace

FileView mapFileView(HANDLE mapping, DWORD access, uint64_t offset, size_t bytes, const std::string& name) {
    static const uint64_t granularity = allocationGranularity();
    const uint64_t start = offset - offset % granularity;
    const size_t lead = static_cast<size_t>(offset - start);
    FileView view;
    view.base_ = MapViewOfFile(mapping, access, static_cast<DWORD>(start >> 32), static_cast<DWORD>(start),
                               lead + bytes);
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

void FileView::reset() {
    if (base_ != nullptr)
        UnmapViewOfFile(base_);
    base_ = nullptr;
    at_ = nullptr;
}

bool isMappableFile(const std::string& path) {
    if (path == "-")
        return false;
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false; // opening it again says why
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

MappedInput::MappedInput(const std::string& path) : path_(path) {
    file_ = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        fail(path + ": cannot be read (" + systemErrorText(GetLastError()) + ")");
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size))
        fail(path + ": cannot be read (" + systemErrorText(GetLastError()) + ")");
    size_ = static_cast<uint64_t>(size.QuadPart);
    if (size_ > 0) // an empty file has no mapping
        mapping_ = newMapping(file_, PAGE_READONLY, 0, path);
}

MappedInput::~MappedInput() {
    if (mapping_ != nullptr)
        CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

FileView MappedInput::view(uint64_t offset, size_t bytes) const {
    return mapFileView(mapping_, FILE_MAP_READ, offset, bytes, path_);
}

MappedOutput::MappedOutput(const std::string& path, uint64_t size) : temp_(path) {
    // The temporary file keeps its name, and its place among the files an
    // interrupt deletes; it is opened again for reading as well, which a
    // writable mapping needs.
    const std::wstring& tempPath = temp_.handOverTempPath();
    file_ = CreateFileW(tempPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        fail(path + ": cannot be written (" + systemErrorText(GetLastError()) + ")");
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file_))
        fail(path + ": cannot be written (" + systemErrorText(GetLastError()) + ")");
    mapping_ = newMapping(file_, PAGE_READWRITE, size, path);
}

MappedOutput::~MappedOutput() {
    close();
}

void MappedOutput::close() {
    if (mapping_ != nullptr)
        CloseHandle(mapping_);
    mapping_ = nullptr;
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}

FileView MappedOutput::view(uint64_t offset, size_t bytes) const {
    return mapFileView(mapping_, FILE_MAP_WRITE, offset, bytes, temp_.path());
}

void MappedOutput::commit() {
    CloseHandle(mapping_);
    mapping_ = nullptr;
    const bool flushed = FlushFileBuffers(file_) != 0;
    const DWORD error = GetLastError();
    close();
    if (!flushed)
        fail(temp_.path() + ": write failed (" + systemErrorText(error) + ")");
    temp_.commit();
}
