/*
 * Writes a film's frames either as a raw stream or as an uncompressed AVI, and works out
 * beforehand whether the film fits. openFilmWriter picks the writer from the output's name; the
 * caller then passes frames to addFrame in order and calls finish once. Both writers learn the
 * picture's size from the first frame and put the output in place by a commit in finish, so a film
 * abandoned earlier is not committed. The size functions serve both the checks made before the
 * film and the AVI writer's own check at each frame.
 */
#include "host/vfhost/film_writer.h"

#include <vfw.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/abi/dib_format.h"
#include "host/vfhost/dib_frame.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/output_file.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/raw_stream.h"
#include "host/vfhost/system_error_text.h"

namespace {

class RawFilmWriter : public FilmWriter {
public:
    explicit RawFilmWriter(const std::string& path) : output_(path) {}
    // The first frame sizes both buffers and later ones reuse them. The number of bytes copied
    // comes from that first size, so a later frame must not be smaller. Rows arrive bottom-up and
    // leave top-down.
    void addFrame(const uint8_t* bits, const BITMAPINFOHEADER& format) override {
        if (frame_.bits.empty()) {
            frame_ = newDibFrame(format.biWidth, format.biHeight, "film");
            packed_.resize(RawFormat{frame_.width(), frame_.height(), 24, false}.frameBytes());
        }
        std::copy(bits, bits + frame_.bits.size(), frame_.bits.begin());
        copyDibToTopDown(frame_, packed_.data(), false);
        output_.write(packed_.data(), packed_.size());
    }
    void finish() override { output_.commit(); }

private:
    RawOutput output_;
    DibFrame frame_; // every frame of a film has the picture's format
    std::vector<uint8_t> packed_;
};

// The system's AVI library, loaded when the first AVI is written: no other
// command pays for loading it and what it imports.
struct AviLibrary {
    // decltype takes the prototypes from vfw.h without calling the functions, so the program needs
    // no link-time import of them.
    decltype(&AVIFileInit) fileInit;
    decltype(&AVIFileExit) fileExit;
    decltype(&AVIFileOpenW) fileOpen;
    decltype(&AVIFileCreateStreamA) createStream;
    decltype(&AVIStreamSetFormat) setFormat;
    decltype(&AVIStreamWrite) streamWrite;
    decltype(&AVIStreamRelease) streamRelease;
    decltype(&AVIFileRelease) fileRelease;
};

// Proc is deduced from the field passed in, so the entry gets that field's exact signature.
template <typename Proc>
void bind(HMODULE library, const char* name, Proc& proc) {
    proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (proc == nullptr)
        fail(std::string("the system's AVI library (avifil32.dll) lacks ") + name);
}

const AviLibrary& aviLibrary() {
    static AviLibrary avi = {};
    static bool loaded = false;
    if (loaded)
        return avi;
    HMODULE library = LoadLibraryW(L"avifil32.dll");
    if (library == nullptr)
        fail("the system's AVI library (avifil32.dll) cannot be loaded (" + systemErrorText(GetLastError()) + ")");
    bind(library, "AVIFileInit", avi.fileInit);
    bind(library, "AVIFileExit", avi.fileExit);
    bind(library, "AVIFileOpenW", avi.fileOpen);
    bind(library, "AVIFileCreateStreamA", avi.createStream);
    bind(library, "AVIStreamSetFormat", avi.setFormat);
    bind(library, "AVIStreamWrite", avi.streamWrite);
    bind(library, "AVIStreamRelease", avi.streamRelease);
    bind(library, "AVIFileRelease", avi.fileRelease);
    // Set last: if a bind fails, the next call starts again instead of returning a half-filled
    // table. The library is not unloaded, so the pointers stay valid.
    loaded = true;
    return avi;
}

// For example, 3221225472 bytes become "3.00 GiB".
std::string gibibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f GiB", static_cast<double>(bytes) / (1u << 30));
    return text;
}

class AviFilmWriter : public FilmWriter {
public:
    AviFilmWriter(const std::string& path, uint32_t framesPerSecond)
        : library_(aviLibrary()), file_(path), framesPerSecond_(framesPerSecond) {
        library_.fileInit();
        const HRESULT opened = openInItsFolder(file_.handOverTempPath());
        // The message shows the low 16 bits of the HRESULT, its code part: AVIERR_FILEOPEN,
        // 0x8004406F, appears as 16495.
        if (opened != AVIERR_OK) {
            avi_ = nullptr;
            fail(path + ": cannot be written as a video (AVI error " + std::to_string(opened & 0xFFFF) + ")");
        }
    }
    // The stream and file must be released before AVIFileExit, which balances the constructor's
    // AVIFileInit. After finish, close finds both pointers null and does nothing.
    ~AviFilmWriter() override {
        close();
        library_.fileExit();
    }
    void addFrame(const uint8_t* bits, const BITMAPINFOHEADER& format) override {
        // The stream needs the picture's size, which is first known here.
        if (stream_ == nullptr)
            openStream(format);
        const uint32_t bytes = static_cast<uint32_t>(aviFrameBytes(format.biWidth, format.biHeight));
        // The film stops, and nothing is written, before a frame would take
        // the file past what an AVI holds.
        const uint64_t after = aviFileBytes(static_cast<uint64_t>(frames_) + 1, format.biWidth, format.biHeight);
        // At 640x480 a frame adds 921600 + 24 bytes, so 2330 frames fit and the call that finds
        // frames_ at 2330 is refused.
        if (after > kMaxAviFileBytes)
            fail(file_.path() + ": frame " + std::to_string(frames_) + " would take the video to " + gibibytes(after) +
                 ", past the 2 GiB an AVI file holds (raw frames, .bgr, have no limit)");
        // Uncompressed frames do not depend on one another, so each is marked a key frame. The
        // const_cast is there because AVIStreamWrite takes a non-const pointer.
        if (library_.streamWrite(stream_, frames_, 1, const_cast<uint8_t*>(bits), static_cast<LONG>(bytes),
                                 AVIIF_KEYFRAME, nullptr, nullptr) != AVIERR_OK)
            fail(file_.path() + ": write failed");
        ++frames_;
    }
    // Releasing the file lets the AVI library complete it and close its handle, so this has to
    // come before the commit.
    void finish() override {
        close();
        file_.commit();
    }

private:
    // The AVI library loses what the ANSI code page cannot spell, in a name
    // and in its folder's; the temporary file's own name is ASCII. So the
    // file is opened by that name alone, from its folder.
    HRESULT openInItsFolder(const std::wstring& tempPath) {
        const size_t slash = tempPath.find_last_of(L"\\/");
        if (slash == std::wstring::npos)
            return library_.fileOpen(&avi_, tempPath.c_str(), OF_CREATE | OF_WRITE, nullptr);
        // The first call returns the length with the terminator, the second without it, so the
        // resize drops the extra character: 7, then 6, for C:\tmp.
        std::wstring before(GetCurrentDirectoryW(0, nullptr), L'\0');
        before.resize(GetCurrentDirectoryW(static_cast<DWORD>(before.size()), &before[0]));
        // The slash is kept because "C:\" is the root, while "C:" alone means the current folder
        // on that drive.
        if (!SetCurrentDirectoryW(tempPath.substr(0, slash + 1).c_str()))
            return AVIERR_FILEOPEN;
        const HRESULT opened =
            library_.fileOpen(&avi_, tempPath.substr(slash + 1).c_str(), OF_CREATE | OF_WRITE, nullptr);
        // The current folder belongs to the whole process, so it is put back whether or not the
        // open succeeded.
        SetCurrentDirectoryW(before.c_str());
        return opened;
    }

    // Rate divided by scale gives frames per second, so a scale of 1 lets framesPerSecond_ serve
    // as the rate directly.
    void openStream(const BITMAPINFOHEADER& format) {
        AVISTREAMINFOA info = {};
        info.fccType = streamtypeVIDEO;
        info.fccHandler = 0; // uncompressed frames, as the filter renders them
        info.dwScale = 1;
        info.dwRate = framesPerSecond_;
        info.dwSuggestedBufferSize = static_cast<DWORD>(aviFrameBytes(format.biWidth, format.biHeight));
        SetRect(&info.rcFrame, 0, 0, format.biWidth, format.biHeight);
        if (library_.createStream(avi_, &stream_, &info) != AVIERR_OK) {
            // Keeps close from releasing a stream that was not created.
            stream_ = nullptr;
            fail(file_.path() + ": cannot be written as a video");
        }
        // A copy, because the caller's header is const and may hold 0 in biSizeImage, which is
        // allowed for uncompressed pictures.
        BITMAPINFOHEADER header = format;
        header.biSizeImage = info.dwSuggestedBufferSize;
        if (library_.setFormat(stream_, 0, &header, sizeof header) != AVIERR_OK)
            fail(file_.path() + ": cannot be written as a video");
    }
    // The stream goes before the file it belongs to. Clearing the pointers makes a second call
    // harmless, as when the destructor follows finish.
    void close() {
        if (stream_ != nullptr)
            library_.streamRelease(stream_);
        stream_ = nullptr;
        if (avi_ != nullptr)
            library_.fileRelease(avi_);
        avi_ = nullptr;
    }

    // Declared before file_ and so initialised first: a missing AVI library fails before the
    // output file is set up.
    const AviLibrary& library_;
    OutputFile file_;
    uint32_t framesPerSecond_;
    PAVIFILE avi_ = nullptr;
    PAVISTREAM stream_ = nullptr;
    // Both the count of frames written and the position of the next one in the stream.
    LONG frames_ = 0;
};

} // namespace

// DIB rows are padded to 4 bytes: a row 3 pixels wide takes 12 bytes, not 9, so 3x2 takes 24. The
// height must not be negative, since the cast would make it a huge count.
uint64_t aviFrameBytes(int32_t width, int32_t height) {
    return dibRowStride(static_cast<uint32_t>(width), 24) * static_cast<uint64_t>(height);
}

uint64_t aviFileBytes(uint64_t frames, int32_t width, int32_t height) {
    // The headers take one padded block; each frame a chunk of its own (a
    // header of 8 bytes) and an entry of 16 bytes in the index.
    constexpr uint64_t kHeaderBlock = 4096;
    // 100 frames of 640x480 come to 4096 + 100 * 921624 = 92166496 bytes.
    return kHeaderBlock + frames * (aviFrameBytes(width, height) + 8 + 16);
}

// Uses the same estimate and limit as AviFilmWriter::addFrame, so a film that passes here is not
// stopped there unless it runs longer than `frames` or its frames are larger.
void checkFilmFits(const std::string& path, uint64_t frames, int32_t width, int32_t height) {
    const std::string ext = lowerExtension(path);
    if (path == "-" || ext != ".avi")
        return;
    const uint64_t bytes = aviFileBytes(frames, width, height);
    if (bytes > kMaxAviFileBytes)
        fail(path + ": a film of " + std::to_string(frames) + " frames of " + std::to_string(width) + "x" +
             std::to_string(height) + " would take " + gibibytes(bytes) +
             ", past the 2 GiB an AVI file holds (raw frames, .bgr, have no limit)");
}

// Raw output has no header or index, so its size is just the frames multiplied by the bytes of
// one.
void checkFilmRoom(const std::string& path, uint64_t frames, int32_t width, int32_t height) {
    const bool avi = lowerExtension(path) == ".avi";
    const uint64_t bytes =
        avi ? aviFileBytes(frames, width, height) : frames * RawFormat{width, height, 24, false}.frameBytes();
    checkRoomFor(path, bytes);
}

// An AVI is opened right here, in the writer's constructor, so a path that cannot be written fails
// before any frame is made.
std::unique_ptr<FilmWriter> openFilmWriter(const std::string& path, uint32_t framesPerSecond) {
    const std::string ext = lowerExtension(path);
    if (path == "-" || ext == ".bgr" || ext == ".raw")
        return std::make_unique<RawFilmWriter>(path);
    if (ext == ".avi")
        return std::make_unique<AviFilmWriter>(path, framesPerSecond);
    fail(path + ": unknown film type \"" + ext + "\" (use .avi, or .bgr, .raw or - for raw bgr24 frames)");
}
