// Runs vfhost.exe, the host program beside this test program, as a user
// would: a command line in, exit code and both output streams out.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct HostRun {
    uint32_t exitCode = 0;
    std::string out; // standard output, its bytes as written
    std::string err; // standard error
};

// Arguments and paths are UTF-8. `stdinPath`, when given, is fed to the
// program's standard input; `processId`, when given, receives the program's
// process id once it runs.
HostRun runHost(const std::vector<std::string>& args, const std::string& stdinPath = std::string(),
                std::atomic<uint32_t>* processId = nullptr);

// A folder of its own for one test, removed with everything in it (files and
// empty folders). Names are UTF-8.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string path(const std::string& name) const { return dir_ + "\\" + name; }
    // The names of the files in the folder.
    std::vector<std::string> files() const;

private:
    std::string dir_;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);
bool fileExists(const std::string& path);
