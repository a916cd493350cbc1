#include "linux/huevideo/job/standard_streams.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/keylist/quoted_word.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"

namespace {

// Copies all of `from` to `to`; false (errno set) if a read or write fails.
bool copyAll(int from, int to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            throwIfInterrupted();
            continue;
        }
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(to, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR) {
                throwIfInterrupted();
                continue;
            }
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

} // namespace

std::string extensionOfFormat(const std::string& format) {
    if (format.empty())
        return "";
    if (const AVOutputFormat* muxer = av_guess_format(format.c_str(), nullptr, nullptr)) {
        // Its own first extension; image2's list starts with a picture kind.
        if (muxer->extensions != nullptr && *muxer->extensions != '\0') {
            const std::string list = muxer->extensions;
            return list.substr(0, list.find(','));
        }
        return "";
    }
    return av_guess_format(nullptr, ("x." + format).c_str(), nullptr) != nullptr ? format : "";
}

StandardStreams::StandardStreams(JobOptions& options) {
    const bool input = options.input == "-", output = options.output == "-";
    if (!options.format.empty() && !output)
        failAt(Stage::CommandLine, "-f", "is for standard output (-); a file's name says its kind");
    std::string extension;
    if (output) {
        if (isatty(STDOUT_FILENO) == 1)
            failAt(Stage::CommandLine, "", "standard output is a terminal: send it to a file or a pipe");
        if (options.format.empty())
            failAt(Stage::CommandLine, "", "give the kind of standard output with -f (such as -f matroska or -f png)");
        extension = extensionOfFormat(options.format);
        if (extension.empty())
            failAt(Stage::CommandLine, "-f", quotedWord(options.format) + " is not a kind of file FFmpeg writes");
    }
    if (!input && !output)
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/huevideo-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        failAt(Stage::Output, pattern, std::string("no private folder can be made (") + std::strerror(errno) + ")");
    folder_ = name.data();
    if (input) {
        input_ = folder_ + "/standard input";
        try {
            const int fd = open(input_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                failAt(Stage::Demux, "-",
                       std::string("standard input has no file to go to (") + std::strerror(errno) + ")");
            const bool copied = copyAll(STDIN_FILENO, fd);
            const int error = errno;
            if (close(fd) != 0 || !copied)
                failAt(Stage::Demux, "-", std::string("standard input cannot be read (") + std::strerror(error) + ")");
        } catch (...) {
            // (Ctrl-C too) the destructor of an object not made does not run
            removeFolder();
            throw;
        }
        options.input = input_;
    }
    if (output) {
        output_ = folder_ + "/standard output." + extension;
        options.output = output_;
    }
}

StandardStreams::~StandardStreams() {
    removeFolder();
}

void StandardStreams::removeFolder() {
    if (folder_.empty())
        return;
    // Only the job's own files are there (and a temporary it left).
    if (DIR* dir = opendir(folder_.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlink((folder_ + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(folder_.c_str());
    folder_.clear();
}

void StandardStreams::deliver() {
    if (output_.empty())
        return;
    const int fd = open(output_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !copyAll(fd, STDOUT_FILENO)) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        failAt(Stage::Output, "-", std::string("standard output cannot be written (") + std::strerror(error) + ")");
    }
    close(fd);
}

std::string StandardStreams::shownName(const std::string& path) const {
    return (!path.empty() && (path == input_ || path == output_)) ? "-" : path;
}
