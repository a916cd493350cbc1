#include "host/vfhost/whole_file.h"

#include <windows.h>

#include <memory>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/system_error_text.h"

std::vector<uint8_t> readWholeFile(const std::string& path) {
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail(path + ": cannot be read (" + systemErrorText(GetLastError()) + ")");
    std::unique_ptr<void, decltype(&CloseHandle)> closer(file, &CloseHandle);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        fail(path + ": cannot be read (" + systemErrorText(GetLastError()) + ")");
    if (size.QuadPart > 0x7FFFFFFF)
        fail(path + ": too large to be a picture");
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr))
            fail(path + ": cannot be read (" + systemErrorText(GetLastError()) + ")");
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}
