#include "linux/huevideo/frames/key_list_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "linux/huevideo/job/job_failure.h"

KeyListFile::KeyListFile(const std::string& keys, const std::string& subject) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder == '/' ? folder : "/tmp") + "/huevideo-keys-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp makes the file anew (O_EXCL), never through a link, mode 0600.
    const int fd = mkstemp(name.data());
    if (fd < 0)
        failAt(Stage::Filter, subject,
               "no file for the key list in " + pattern.substr(0, pattern.rfind('/')) + " (" + std::strerror(errno) +
                   ")");
    path_ = name.data();
    size_t done = 0;
    while (done < keys.size()) {
        const ssize_t n = write(fd, keys.data() + done, keys.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            close(fd);
            unlink(path_.c_str());
            failAt(Stage::Filter, subject,
                   "the key list cannot be written to " + path_ + " (" + std::strerror(error) + ")");
        }
        done += size_t(n);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(path_.c_str());
        failAt(Stage::Filter, subject,
               "the key list cannot be written to " + path_ + " (" + std::strerror(error) + ")");
    }
}

KeyListFile::~KeyListFile() {
    unlink(path_.c_str());
}
