#include "host_process.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

#include "host/vfhost/path_names.h"

namespace {

std::string hostProgramPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::string dir = utf8FromWide(path, length);
    return dir.substr(0, dir.find_last_of('\\') + 1) + "vfhost.exe";
}

// One argument quoted the way the C runtime splits a command line.
std::string quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

HANDLE inheritableFile(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return h;
}

std::string textOf(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string tempFolder() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    return utf8FromWide(folder, length);
}

} // namespace

HostRun runHost(const std::vector<std::string>& args, const std::string& stdinPath, std::atomic<uint32_t>* processId) {
    static int serial = 0;
    const std::string stem =
        tempFolder() + "vfhost-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    const std::string outPath = stem + ".out", errPath = stem + ".err";

    std::string commandLine = quoted(hostProgramPath());
    for (const std::string& arg : args)
        commandLine += " " + quoted(arg);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdinPath.empty() ? inheritableFile("NUL", false) : inheritableFile(stdinPath, false);
    startup.hStdOutput = inheritableFile(outPath, true);
    startup.hStdError = inheritableFile(errPath, true);
    // The host gets these three handles and no other of ours: our own
    // standard handles (CTest's pipes) would stay open as long as any host
    // process lives, and CTest waits for them to close.
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process = {};
    std::wstring line = wideFromUtf8(commandLine);
    const BOOL started =
        CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started)
        throw std::runtime_error("cannot start " + commandLine);
    if (processId != nullptr)
        processId->store(process.dwProcessId);
    WaitForSingleObject(process.hProcess, INFINITE);
    HostRun run;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = code;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    run.out = textOf(outPath);
    run.err = textOf(errPath);
    DeleteFileW(wideFromUtf8(outPath).c_str());
    DeleteFileW(wideFromUtf8(errPath).c_str());
    return run;
}

ScratchDir::ScratchDir() {
    // A folder of its own, never one left by an earlier process that had the
    // same id and was ended before it could clear up.
    static int serial = 0;
    const std::string stem = tempFolder() + "vfhost-scratch-" + std::to_string(GetCurrentProcessId()) + "-";
    do
        dir_ = stem + std::to_string(++serial);
    while (!CreateDirectoryW(wideFromUtf8(dir_).c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
}

ScratchDir::~ScratchDir() {
    for (const std::string& name : files()) {
        const std::wstring wide = wideFromUtf8(path(name));
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL); // read-only ones too
        if (!DeleteFileW(wide.c_str()))
            RemoveDirectoryW(wide.c_str());
    }
    RemoveDirectoryW(wideFromUtf8(dir_).c_str());
}

std::vector<std::string> ScratchDir::files() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wideFromUtf8(dir_ + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = utf8FromWide(found.cFileName, wcslen(found.cFileName));
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot write " + path);
    DWORD written = 0;
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size())
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
    HANDLE file =
        CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot read " + path + " (" + std::to_string(GetLastError()) + ")");
    std::unique_ptr<void, decltype(&CloseHandle)> closer(file, &CloseHandle);
    std::vector<uint8_t> bytes(GetFileSize(file, nullptr));
    DWORD got = 0;
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size()))
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesW(wideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
