/*
 * Takes film frames one at a time and stores them either as packed top-down pixels or through the
 * system's AVI library, the path's ending choosing which. Both writers leave the work that depends
 * on the picture's size to the first addFrame(), because only a frame brings a header with it.
 * finish() has to follow the last frame, since it is what commits the output. The AVI writer first
 * lets go of its stream and file there, so the library is done with the temporary file before the
 * commit.
 */
#include "hostapp/film_writer.h"

#include <vfw.h>

#include <algorithm>
#include <vector>

#include "abi/dib_format.h"
#include "hostapp/dib_frame.h"
#include "hostapp/host_failure.h"
#include "hostapp/path_names.h"
#include "hostapp/output_file.h"
#include "hostapp/raw_stream.h"

namespace {

class RawFilmWriter : public FilmWriter {
public:
    explicit RawFilmWriter(const std::string& path) : output_(path) {}
    void addFrame(const uint8_t* bits, const BITMAPINFOHEADER& format) override {
        if (frame_.bits.empty()) {
            frame_ = newDibFrame(format.biWidth, format.biHeight, "film");
            packed_.resize(rawFrameBytes(frame_.width(), frame_.height()));
        }
        // The length comes from the buffer made for the first frame, so later frames must supply
        // at least as many bytes.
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

class AviFilmWriter : public FilmWriter {
public:
    AviFilmWriter(const std::string& path, uint32_t framesPerSecond)
        : file_(path), framesPerSecond_(framesPerSecond) {
        AVIFileInit();
        const HRESULT opened = AVIFileOpenA(&avi_, file_.handOverTempPath().c_str(), OF_CREATE | OF_WRITE, nullptr);
        if (opened != AVIERR_OK) {
            avi_ = nullptr;
            fail(path + ": cannot be written as a video (AVI error " + std::to_string(opened & 0xFFFF) + ")");
        }
    }
    ~AviFilmWriter() override {
        // The stream and the file have to be released while the library is still initialised.
        close();
        AVIFileExit();
    }
    void addFrame(const uint8_t* bits, const BITMAPINFOHEADER& format) override {
        if (stream_ == nullptr)
            openStream(format);
        // DIB rows are padded to 4 bytes: 10 pixels take 30 bytes, stored as 32, so 4 such rows
        // make 128.
        const LONG bytes = static_cast<LONG>(dibRowStride(static_cast<uint32_t>(format.biWidth), 24) * format.biHeight);
        if (AVIStreamWrite(stream_, frames_, 1, const_cast<uint8_t*>(bits), bytes, AVIIF_KEYFRAME, nullptr,
                           nullptr) != AVIERR_OK)
            fail(file_.path() + ": write failed");
        // Counts the frames and gives the next one's position in the stream, so it moves on only
        // after a successful write.
        ++frames_;
    }
    void finish() override {
        close();
        file_.commit();
    }

private:
    void openStream(const BITMAPINFOHEADER& format) {
        AVISTREAMINFOA info = {};
        info.fccType = streamtypeVIDEO;
        info.fccHandler = 0; // uncompressed frames, as the filter renders them
        // The rate divided by the scale gives frames per second, so a scale of 1 lets the rate be
        // the plain number.
        info.dwScale = 1;
        info.dwRate = framesPerSecond_;
        info.dwSuggestedBufferSize =
            static_cast<DWORD>(dibRowStride(static_cast<uint32_t>(format.biWidth), 24) * format.biHeight);
        SetRect(&info.rcFrame, 0, 0, format.biWidth, format.biHeight);
        if (AVIFileCreateStreamA(avi_, &stream_, &info) != AVIERR_OK) {
            // Keeps close() from releasing a stream that was not made.
            stream_ = nullptr;
            fail(file_.path() + ": cannot be written as a video");
        }
        // The caller's header is const, so the image size is set in a copy. The format must be set
        // before the first frame is written.
        BITMAPINFOHEADER header = format;
        header.biSizeImage = info.dwSuggestedBufferSize;
        if (AVIStreamSetFormat(stream_, 0, &header, sizeof header) != AVIERR_OK)
            fail(file_.path() + ": cannot be written as a video");
    }
    // Releases the stream before the file that holds it. Clearing both pointers lets the
    // destructor call this again after finish().
    void close() {
        if (stream_ != nullptr)
            AVIStreamRelease(stream_);
        stream_ = nullptr;
        if (avi_ != nullptr)
            AVIFileRelease(avi_);
        avi_ = nullptr;
    }

    OutputFile file_;
    uint32_t framesPerSecond_;
    PAVIFILE avi_ = nullptr;
    PAVISTREAM stream_ = nullptr;
    LONG frames_ = 0;
};

} // namespace

std::unique_ptr<FilmWriter> openFilmWriter(const std::string& path, uint32_t framesPerSecond) {
    const std::string ext = lowerExtension(path);
    if (path == "-" || ext == ".bgr" || ext == ".raw")
        return std::make_unique<RawFilmWriter>(path);
    if (ext == ".avi")
        return std::make_unique<AviFilmWriter>(path, framesPerSecond);
    fail(path + ": unknown film type \"" + ext + "\" (use .avi, or .bgr, .raw or - for raw bgr24 frames)");
}
