#include "host/vfhost/raw_stream.h"

#include <cstdio>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/system_error_text.h"

size_t RawFormat::frameBytes() const {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bitsPerPixel / 8);
}

const char* rawPixelName(int32_t bitsPerPixel) {
    return bitsPerPixel == 32 ? "bgra" : "bgr24";
}

uint32_t frameTimeAt(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void refuseCutRecord(const std::string& name, const RawFormat& format, uint64_t frame, size_t bytesIn) {
    if (bytesIn == 0 || bytesIn == format.recordBytes())
        return;
    const std::string k = std::to_string(frame);
    if (format.timed && bytesIn < kFrameTimeBytes)
        fail(name + ": the raw stream ends " + std::to_string(bytesIn) + " bytes into the time of frame " + k +
             " (a time is 4 bytes)");
    const size_t intoFrame = bytesIn - (format.timed ? kFrameTimeBytes : 0);
    fail(name + ": the raw stream ends " + std::to_string(intoFrame) + " bytes into frame " + k + " (a frame is " +
         std::to_string(format.frameBytes()) + " bytes of " + rawPixelName(format.bitsPerPixel) +
         "; is the size right?)");
}

RawInput::RawInput(const std::string& path, const RawFormat& format)
    : format_(format), frameBytes_(format.frameBytes()) {
    if (path == "-") {
        name_ = "standard input";
        file_ = GetStdHandle(STD_INPUT_HANDLE);
        if (file_ == nullptr || file_ == INVALID_HANDLE_VALUE)
            fail(name_ + ": cannot be read (there is none)");
        return;
    }
    name_ = path;
    file_ = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        fail(path + ": cannot be read (" + systemErrorText(GetLastError()) + ")");
    ownsFile_ = true;
}

RawInput::~RawInput() {
    close();
}

void RawInput::close() {
    if (ownsFile_ && file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    ownsFile_ = false;
}

size_t RawInput::readUpTo(uint8_t* bytes, size_t count) {
    size_t got = 0;
    while (got < count) {
        const size_t left = count - got;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!ReadFile(file_, bytes + got, chunk, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                break; // the writer closed its end: the end of the stream
            fail(name_ + ": read failed in frame " + std::to_string(framesRead_) + " (" + systemErrorText(error) + ")");
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

bool RawInput::readFrame(uint8_t* frame, uint32_t* time) {
    // The frame is read only after a whole time: a stream cut inside the
    // time has nothing after it.
    uint8_t timeBytes[kFrameTimeBytes];
    const size_t timeBytesIn = format_.timed ? readUpTo(timeBytes, sizeof timeBytes) : 0;
    const size_t frameBytesIn =
        timeBytesIn == (format_.timed ? sizeof timeBytes : 0) ? readUpTo(frame, frameBytes_) : 0;
    const size_t bytesIn = timeBytesIn + frameBytesIn;
    if (bytesIn == 0)
        return false;
    refuseCutRecord(name_, format_, framesRead_, bytesIn);
    if (format_.timed && time != nullptr)
        *time = frameTimeAt(timeBytes);
    ++framesRead_;
    return true;
}

RawOutput::RawOutput(const std::string& path) {
    if (path == "-") {
        name_ = "standard output";
        std::fflush(stdout); // nothing the runtime holds may come after the frames
        stdout_ = GetStdHandle(STD_OUTPUT_HANDLE);
        if (stdout_ == nullptr || stdout_ == INVALID_HANDLE_VALUE)
            fail(name_ + ": cannot be written (there is none)");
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
    while (count > 0) {
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(stdout_, bytes, chunk, &written, nullptr) || written == 0)
            fail(name_ + ": write failed (" + systemErrorText(GetLastError()) + ")");
        bytes += written;
        count -= written;
    }
}

void RawOutput::commit() {
    if (file_)
        file_->commit();
}
