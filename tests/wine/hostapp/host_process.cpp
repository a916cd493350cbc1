/*
 * Runs the host program as a child process for the tests and hands back its exit code and all it
 * wrote. Arguments are quoted into one command line, the child's standard streams are tied to
 * files, and the output files are read back and deleted once the child has ended. The rest gives
 * tests a temporary directory that is emptied and removed with its object, and whole-file binary
 * reads and writes, which the run itself uses to collect output.
 */
#include "host_process.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string hostProgramPath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.find_last_of('\\') + 1) + "vfhost.exe";
}

// One argument quoted the way the C runtime splits a command line.
std::string quoted(const std::string& arg) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: there n become 2n+1, so a\"b is written
        // with three backslashes before its quote, while those in C:\x y stay single.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows, so a trailing run is doubled; otherwise its last backslash would
    // escape that quote.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

HANDLE inheritableFile(const std::string& path, bool write) {
    // TRUE makes the handle inheritable; without it the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE h = CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return h;
}

std::string textOf(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

HostRun runHost(const std::vector<std::string>& args, const std::string& stdinPath,
                std::atomic<uint32_t>* processId) {
    static int serial = 0;
    char tempDir[MAX_PATH];
    GetTempPathA(MAX_PATH, tempDir);
    const std::string stem = std::string(tempDir) + "vfhost-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++serial);
    const std::string outPath = stem + ".out", errPath = stem + ".err";

    std::string commandLine = quoted(hostProgramPath());
    for (const std::string& arg : args)
        commandLine += " " + quoted(arg);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdinPath.empty() ? inheritableFile("NUL", false) : inheritableFile(stdinPath, false);
    startup.hStdOutput = inheritableFile(outPath, true);
    startup.hStdError = inheritableFile(errPath, true);
    PROCESS_INFORMATION process = {};
    // CreateProcess takes a writable, null-terminated buffer, hence the copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child has its own inherited handles by now, so ours are closed whether or not it
    // started.
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started)
        throw std::runtime_error("cannot start " + commandLine);
    // Stored before the wait, so another thread can learn the id while the host still runs.
    if (processId != nullptr)
        processId->store(process.dwProcessId);
    // No timeout: the call blocks until the host ends. Its output goes to files, so it cannot
    // stall on a full pipe.
    WaitForSingleObject(process.hProcess, INFINITE);
    HostRun run;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = code;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    run.out = textOf(outPath);
    run.err = textOf(errPath);
    DeleteFileA(outPath.c_str());
    DeleteFileA(errPath.c_str());
    return run;
}

ScratchDir::ScratchDir() {
    static int serial = 0;
    char tempDir[MAX_PATH];
    GetTempPathA(MAX_PATH, tempDir);
    dir_ = std::string(tempDir) + "vfhost-scratch-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++serial);
    CreateDirectoryA(dir_.c_str(), nullptr);
}

// RemoveDirectoryA takes only an empty directory, so the files go first.
ScratchDir::~ScratchDir() {
    for (const std::string& name : files())
        DeleteFileA(path(name).c_str());
    RemoveDirectoryA(dir_.c_str());
}

std::vector<std::string> ScratchDir::files() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir_ + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first entry, so it is handled before asking for the
    // next.
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Binary mode keeps a 0x0A byte from becoming 0x0D 0x0A.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True for a directory as well as a file.
bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
