// The native build's reader, for the fuzz targets and native tools that take
// the host program's command words. Only regular files are read, so a name
// of a device or a pipe is refused instead of read without end.
#include "host/vfhost/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/vfhost/host_failure.h"

namespace {

[[noreturn]] void failToRead(const std::string& path, int error) {
    fail(path + ": cannot be read (" + std::strerror(error) + ")");
}

} // namespace

std::vector<uint8_t> readWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        failToRead(path, errno);
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0)
        failToRead(path, errno);
    if (!S_ISREG(info.st_mode))
        fail(path + ": cannot be read (not a regular file)");
    if (info.st_size > 0x7FFFFFFF)
        fail(path + ": too large to be a picture");
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failToRead(path, errno);
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}
