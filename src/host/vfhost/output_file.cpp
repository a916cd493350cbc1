#include "host/vfhost/output_file.h"

#include <mutex>
#include <set>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/interrupt.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/system_error_text.h"

namespace {

// Temporary files not yet committed or dropped, for an interrupted program to
// delete on its way out.
std::mutex liveTempsLock;
std::set<std::wstring>& liveTemps() {
    static std::set<std::wstring> paths;
    return paths;
}

void keepTemp(const std::wstring& path) {
    stopOnInterrupt();
    std::lock_guard<std::mutex> hold(liveTempsLock);
    liveTemps().insert(path);
}

void forgetTemp(const std::wstring& path) {
    std::lock_guard<std::mutex> hold(liveTempsLock);
    liveTemps().erase(path);
}

// A folder or a read-only file at `path` is never replaced.
void refuseToReplace(const std::string& path, const std::wstring& widePath) {
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        fail(path + ": is a folder, not a file to write");
    if (attributes & FILE_ATTRIBUTE_READONLY)
        fail(path + ": is read-only, and is left as it is");
}

// The temporary name for `path`, in its folder: ASCII but for the extension
// it keeps, so that a library that takes only ANSI names can be handed it.
std::string tempPathFor(const std::string& path, unsigned serial) {
    const size_t slash = path.find_last_of("\\/:");
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= nameAt)
        dot = path.size();
    return path.substr(0, nameAt) + ".vfhost-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial) +
           path.substr(dot);
}

// The volume and index that name a file whatever path reaches it.
bool fileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

} // namespace

void deleteLiveTemporaryFiles() {
    std::lock_guard<std::mutex> hold(liveTempsLock);
    for (const std::wstring& path : liveTemps())
        DeleteFileW(path.c_str());
    liveTemps().clear();
}

bool isSameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first = {}, second = {};
    return fileIdentity(wideFromUtf8(a), first) && fileIdentity(wideFromUtf8(b), second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

void refuseToReplaceInput(const std::string& output, const std::string& input) {
    if (output != "-" && input != "-" && isSameFile(output, input))
        fail(output + ": is the input " + input + " itself, which is never replaced (give another output)");
}

uint64_t freeBytesBeside(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExW(wideFromUtf8(folder).c_str(), &available, nullptr, nullptr))
        return UINT64_MAX;
    return available.QuadPart;
}

void checkRoomFor(const std::string& path, uint64_t bytes) {
    if (path == "-")
        return;
    const uint64_t room = freeBytesBeside(path);
    if (bytes > room)
        fail(path + ": needs " + std::to_string(bytes) + " bytes, and its disk has " + std::to_string(room) + " free");
}

OutputFile::OutputFile(const std::string& path) : path_(path), widePath_(wideFromUtf8(path)) {
    static unsigned serial = 0;
    refuseToReplace(path_, widePath_);
    for (int attempt = 0; attempt < 100 && handle_ == INVALID_HANDLE_VALUE; ++attempt) {
        tempPath_ = tempPathFor(path, ++serial);
        wideTempPath_ = wideFromUtf8(tempPath_);
        // Shared for deletion, so that an interrupt can delete it while open.
        handle_ = CreateFileW(wideTempPath_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            fail(path + ": cannot be written (" + systemErrorText(GetLastError()) + ")");
    }
    if (handle_ == INVALID_HANDLE_VALUE)
        fail(path + ": cannot be written (no free temporary name beside it)");
    keepTemp(wideTempPath_);
}

OutputFile::~OutputFile() {
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
    if (!committed_)
        DeleteFileW(wideTempPath_.c_str());
    forgetTemp(wideTempPath_);
}

void OutputFile::write(const void* bytes, size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD written = 0;
        if (handle_ == INVALID_HANDLE_VALUE || !WriteFile(handle_, at, chunk, &written, nullptr) || written == 0)
            fail(path_ + ": write failed (" + systemErrorText(GetLastError()) + ")");
        at += written;
        count -= written;
    }
}

const std::wstring& OutputFile::handOverTempPath() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    return wideTempPath_;
}

void OutputFile::commit() {
    // An interrupted command leaves nothing, even what it finished.
    throwIfInterrupted();
    if (handle_ != INVALID_HANDLE_VALUE) {
        const bool flushed = FlushFileBuffers(handle_) != 0;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        if (!flushed || !closed)
            fail(path_ + ": write failed (" + systemErrorText(GetLastError()) + ")");
    }
    // Checked again: the file may have been made read-only while we worked.
    refuseToReplace(path_, widePath_);
    // Under Wine this is rename(2) onto the name: a link there is replaced
    // by the file, never followed to what it points to, and in a folder
    // every user may write that is sticky (as /tmp is), another user's link
    // is no name this user may replace (the move fails, nothing written).
    if (!MoveFileExW(wideTempPath_.c_str(), widePath_.c_str(), MOVEFILE_REPLACE_EXISTING))
        fail(path_ + ": cannot be written (" + systemErrorText(GetLastError()) + ")");
    committed_ = true;
}

void checkOutputPath(const std::string& path) {
    OutputFile probe(path); // made and dropped: the folder takes new files
}

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    OutputFile file(path);
    file.write(bytes.data(), bytes.size());
    file.commit();
}
