/*
 * Moves whole frames between memory and a file or standard stream. RawInput counts completed
 * frames, and its errors use that count as the current frame's index. RawOutput leaves files to
 * OutputFile and handles standard output itself; either way commit() must come last.
 */
#include "hostapp/raw_stream.h"

#include <cerrno>
#include <cstring>

#include "hostapp/host_failure.h"
#include "hostapp/path_names.h"

namespace {

constexpr size_t kStreamBuffer = 1 << 20;

} // namespace

size_t rawFrameBytes(int32_t width, int32_t height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
}

RawInput::RawInput(const std::string& path, size_t frameBytes) : frameBytes_(frameBytes) {
    if (path == "-") {
        name_ = "standard input";
        file_ = stdin;
    } else {
        name_ = path;
        file_ = _wfopen(wideFromUtf8(path).c_str(), L"rb");
        if (file_ == nullptr)
            fail(path + ": cannot be read (" + std::strerror(errno) + ")");
        ownsFile_ = true;
    }
    // The buffer has to be set before the first read from the stream.
    std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
}

RawInput::~RawInput() {
    close();
}

void RawInput::close() {
    if (ownsFile_ && file_ != nullptr)
        std::fclose(file_);
    // A second call, such as the destructor's, then finds nothing to close. Standard input is let
    // go without being closed.
    file_ = nullptr;
}

bool RawInput::readFrame(uint8_t* frame) {
    size_t got = 0;
    while (got < frameBytes_) {
        const size_t n = std::fread(frame + got, 1, frameBytes_ - got, file_);
        if (n == 0)
            break;
        got += n;
    }
    // Comes before the counts are judged, or a failed read could pass for the end of the stream.
    if (std::ferror(file_))
        fail(name_ + ": read failed in frame " + std::to_string(framesRead_));
    // Ending exactly between frames is normal; with 12-byte frames, 10 bytes left over is a
    // failure.
    if (got == 0)
        return false;
    if (got < frameBytes_)
        fail(name_ + ": the raw stream ends " + std::to_string(got) + " bytes into frame " +
             std::to_string(framesRead_) + " (a frame is " + std::to_string(frameBytes_) +
             " bytes of bgr24; is the size right?)");
    ++framesRead_;
    return true;
}

RawOutput::RawOutput(const std::string& path) {
    if (path == "-") {
        name_ = "standard output";
        std::setvbuf(stdout, nullptr, _IOFBF, kStreamBuffer);
    } else {
        name_ = path;
        file_ = std::make_unique<OutputFile>(path);
    }
}

void RawOutput::write(const uint8_t* bytes, size_t count) {
    if (file_) {
        file_->write(bytes, count);
        return;
    }
    if (std::fwrite(bytes, 1, count, stdout) != count)
        fail(name_ + ": write failed (" + std::strerror(errno) + ")");
}

void RawOutput::commit() {
    if (file_) {
        file_->commit();
        return;
    }
    // Buffered bytes may reach the stream only now, so a write error can first show here.
    if (std::fflush(stdout) != 0)
        fail(name_ + ": write failed (" + std::strerror(errno) + ")");
}
