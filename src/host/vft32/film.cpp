// The demonstration film: the film sequence's options, frame by frame, applied
// by the filter to one picture as one rendering run.
#include "core/abi/dib_format.h"
#include "core/abi/vft32_host.h"
#include "host/vft32/library_memory.h"
#include "host/vft32/option_at_time.h"
#include "host/vft32/option_records.h"

namespace {

// Keeps a frame's size within a signed 32-bit integer; anything larger is refused with 0.
constexpr uint64_t kMaxFrameBytes = 0x7FFFFFFF;

struct FilmRun {
    uint32_t firstTime;
    // 64 bits wide because an endTime of 0xFFFFFFFF makes 2^32 frames, one more than 32 bits can
    // count.
    uint64_t frameCount;
    uint32_t frameBytes;
};

uint32_t frameBytesOf(const BITMAPINFOHEADER* format) {
    if (format == nullptr || format->biBitCount != 24 || format->biWidth <= 0 || format->biHeight <= 0)
        return 0;
    const uint64_t bytes =
        dibRowStride(static_cast<uint32_t>(format->biWidth), 24) * static_cast<uint64_t>(format->biHeight);
    return bytes <= kMaxFrameBytes ? static_cast<uint32_t>(bytes) : 0;
}

// The run the request asks for, or false when it must be refused.
bool planFilm(const Vft32FilmRequest& film, int32_t mode, FilmRun& run) {
    const KeySeq* seq = film.filmSeq;
    if (seq == nullptr || seq->count < 1 || seq->keys == nullptr || film.srcBits == nullptr)
        return false;
    if (mode == FILM_ALL_FRAMES) {
        run.firstTime = 0;
        // Both ends count, so an endTime of 99 gives 100 frames. Widening before the addition
        // keeps the largest endTime from wrapping to 0.
        run.frameCount = uint64_t{seq->endTime} + 1;
    } else if (mode >= 0) {
        run.firstTime = static_cast<uint32_t>(mode);
        run.frameCount = 1;
    } else {
        return false;
    }
    run.frameBytes = frameBytesOf(film.format);
    if (run.frameBytes == 0)
        return false;
    // Without a frame buffer the callback is the one way a picture gets out, so it is required;
    // with a buffer it is optional, but the whole run must fit.
    if (film.frames == nullptr)
        return film.frameProc != nullptr;
    return run.frameCount <= film.frameCapacity;
}

FrameJob jobFor(const Vft32FilmRequest& film, int32_t stage, HueOption* option, uint8_t* dst, RowTables* rowTables) {
    FrameJob job = frameJobOf(film.srcBits, dst, film.format->biWidth, film.format->biHeight, 3);
    job.option = option;
    job.frameMode = 0;
    job.frameModeGate = 0;
    job.stage = stage;
    job.rowTables = rowTables;
    return job;
}

// Renders and hands out every frame of the run; false at the first failure.
bool renderFrames(Vft32FilmRequest& film, const FilmRun& run, KeyProc keyProc, FilterProc filterProc,
                  HueOption** option, uint8_t* scratch, RowTables* rowTables) {
    for (uint64_t k = 0; k < run.frameCount; ++k) {
        uint32_t time = run.firstTime + static_cast<uint32_t>(k);
        if (!optionAtTime(*film.filmSeq, keyProc, time, option))
            return false;
        // Frame k starts k * frameBytes into the caller's buffer. The scratch picture is
        // overwritten by the next frame, so a callback must take what it needs before it returns.
        uint8_t* dst = film.frames != nullptr ? film.frames + k * run.frameBytes : scratch;
        FrameJob job = jobFor(film, FILTER_STAGE_FRAME, *option, dst, rowTables);
        if (filterProc(&job) != 1)
            return false;
        if (film.frameProc != nullptr && film.frameProc(film.frameUser, time, *option, dst, film.format) == 0)
            return false;
        // Counted after both the filter and the callback have accepted the frame, so after a
        // failure framesMade tells how many frames were completed.
        ++film.framesMade;
    }
    return true;
}

} // namespace

VFT32_API uint32_t HUE_CDECL vft32FilmFrameBytes(const BITMAPINFOHEADER* format) {
    return frameBytesOf(format);
}

VFT32_API int32_t HUE_CDECL MakeFilm(FilmRequest* request, KeyProc keyProc, FilterProc filterProc, int32_t mode) {
    if (request == nullptr)
        return 0;
    auto& film = *reinterpret_cast<Vft32FilmRequest*>(request);
    // Checked before any other field is read or written, since the cast above holds only for a
    // record of this size.
    if (film.size != sizeof(Vft32FilmRequest))
        return 0;
    film.framesMade = 0;
    FilmRun run{};
    if (keyProc == nullptr || filterProc == nullptr || !planFilm(film, mode, run))
        return 0;

    HueOption* option = newOptionRecord(keyProc, HUE_OPTION_SIZE);
    uint8_t* scratch = nullptr;
    if (film.frames == nullptr)
        scratch = static_cast<uint8_t*>(globalAllocLocked(run.frameBytes));
    bool done = false;
    if (option != nullptr && (film.frames != nullptr || scratch != nullptr)) {
        // The filter may leave row tables in this job; they are passed on to every frame and to
        // the end stage.
        FrameJob begin = jobFor(film, FILTER_STAGE_BEGIN, option, nullptr, nullptr);
        bool begun = filterProc(&begin) == 1;
        done = begun && renderFrames(film, run, keyProc, filterProc, &option, scratch, begin.rowTables);
        // A run the filter began, or half began, is always ended.
        if (begin.rowTables != nullptr) {
            FrameJob end = jobFor(film, FILTER_STAGE_END, option, nullptr, begin.rowTables);
            // The end stage is called first and combined with `done` afterwards, so it runs even
            // when a frame has failed, and its own failure still fails the film.
            done = filterProc(&end) == 1 && done;
        }
    }
    globalFreeLocked(scratch);
    releaseOptionRecord(option, keyProc);
    return done ? 1 : 0;
}
