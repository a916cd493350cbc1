// MakeFilm: one rendering run over the film sequence's times.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/filter/filter_proc.h"
#include "core/keys/key_proc.h"
#include "recording_procs.h"

namespace {

constexpr int kWidth = 3, kHeight = 2;
constexpr uint32_t kStride = 12; // 9 bytes of pixels, 3 of padding
// 12 bytes times 2 rows is 24, so the frame for time t starts at byte 24 * t of the film buffer.
constexpr uint32_t kFrameBytes = kStride * kHeight;

// The two default keys: the film the module lends when the host gives none.
const int32_t kDefaultFilmShifts[10] = {-10, -8, -6, -3, -1, 1, 3, 6, 8, 10};

// What the frame procedure was given, with the pixels copied, so that a frame can still be
// compared after the run has ended and its buffer is gone or reused.
struct FrameSeen {
    uint32_t time;
    int32_t hueShift;
    int32_t saturationShift;
    std::vector<uint8_t> bits;
};

struct FrameSink {
    std::vector<FrameSeen> frames;
    // The number of the call that is answered with 0. The default is too large to be reached, so a
    // run is not stopped unless a test sets it.
    size_t stopAfter = SIZE_MAX;
};

// The frame is recorded before the answer is worked out, so the frame that stops the run is in the
// list too: with stopAfter 3 the third call stores its frame, finds 3 < 3 false and returns 0.
int32_t HUE_CDECL collectFrame(void* user, uint32_t time, const HueOption* option, const uint8_t* bits,
                               const BITMAPINFOHEADER* format) {
    auto* sink = static_cast<FrameSink*>(user);
    EXPECT_EQ(format->biWidth, kWidth);
    sink->frames.push_back(
        FrameSeen{time, option->hueShift, option->saturationShift, std::vector<uint8_t>(bits, bits + kFrameBytes)});
    return sink->frames.size() < sink->stopAfter ? 1 : 0;
}

// Stands in the sequence's own keyProc field during each test, so any use of that field by
// MakeFilm is reported as a failure.
int32_t HUE_CDECL trapKeyProc(uint32_t, uint32_t, HueOption**, const Key*, const Key*) {
    ADD_FAILURE() << "the film sequence's own key procedure was called";
    return 0;
}

class FilmTest : public ::testing::Test {
protected:
    // The order matters. The sequence is made with hueKeyProc, not the recording one, so that
    // keyLog.live lists only what MakeFilm allocates. The counts are taken after the sequence
    // exists and therefore include it.
    void SetUp() override {
        resetProcLogs();
        // Keys at 0 and 9 make ten frame times, 0 to 9, with both shifts going from -10 to 10.
        seq = newShiftSeq({{0, -10, -10}, {9, 10, 10}}, hueKeyProc);
        ASSERT_NE(seq, nullptr);
        seq->keyProc = trapKeyProc; // MakeFilm works with the procedure it is given
        before = libraryCounts();

        format.biSize = sizeof format;
        format.biWidth = kWidth;
        format.biHeight = kHeight;
        format.biPlanes = 1;
        format.biBitCount = 24;
        // Two rows of three pixels each; the 0xEE bytes fill the padding at the end of each row.
        const uint8_t rows[kFrameBytes] = {0,  0,  255, 0,   255, 0,   255, 0, 0,   0xEE, 0xEE, 0xEE,
                                           10, 20, 30,  128, 128, 128, 43,  0, 255, 0xEE, 0xEE, 0xEE};
        picture.assign(rows, rows + kFrameBytes);
        // Room for twelve frames where a full run makes ten. The 0x77 fill shows which bytes were
        // never written.
        frames.assign(kFrameBytes * 12, 0x77);

        request.size = sizeof request;
        request.filmSeq = seq;
        request.format = &format;
        request.srcBits = picture.data();
        request.frames = frames.data();
        request.frameCapacity = 12;
        request.frameProc = collectFrame;
        request.frameUser = &sink;
    }
    // The counts are compared while the sequence still exists, because the earlier ones were taken
    // with it in place; deleting it first would make them differ.
    void TearDown() override {
        Vft32Counts now = libraryCounts();
        EXPECT_EQ(now.optionRecords, before.optionRecords);
        EXPECT_EQ(now.keyArrays, before.keyArrays);
        EXPECT_TRUE(keyLog.live.empty());
        // The procedure the sequence was made with goes back before the deletion, so that
        // releasing the keys cannot end up in the trap.
        seq->keyProc = hueKeyProc;
        vft32DeleteKeySeq(seq);
    }
    // Hands MakeFilm the recording procedures, so every call it makes to them can be read from
    // keyLog and filterLog. A mode of zero or more asks for the single frame at that time.
    int32_t makeFilm(int32_t mode = FILM_ALL_FRAMES) {
        return MakeFilm(reinterpret_cast<FilmRequest*>(&request), recordingKeyProc, recordingFilterProc, mode);
    }
    // The picture as the filter renders it alone with these shifts, over a
    // destination filled as the film's frames are.
    std::vector<uint8_t> rendered(int32_t hue, int32_t saturation, uint8_t fill = 0x77) {
        HueOption option{};
        option.hueShift = hue;
        option.saturationShift = saturation;
        // Bytes the filter does not write keep the fill, so it has to match what the film's buffer
        // held beforehand, or the comparison would fail on them.
        std::vector<uint8_t> out(kFrameBytes, fill);
        FrameJob job{};
        job.src = picture.data();
        job.dst = out.data();
        job.option = &option;
        job.width = kWidth;
        job.bytesPerPixel = 3;
        job.rowBytes = kWidth * 3;
        job.height = kHeight;
        // One job object goes through begin, frame and end in that order, so whatever the begin
        // stage leaves in it is there for the two after it.
        for (int32_t stage : {1, 2, 3}) {
            job.stage = stage;
            EXPECT_EQ(hueFilterProc(&job), 1);
        }
        return out;
    }
    std::vector<int32_t> stagesSeen() const {
        std::vector<int32_t> stages;
        for (const JobRecord& job : filterLog.jobs)
            stages.push_back(job.stage);
        return stages;
    }

    KeySeq* seq = nullptr;
    Vft32Counts before{};
    BITMAPINFOHEADER format{};
    std::vector<uint8_t> picture;
    std::vector<uint8_t> frames;
    FrameSink sink;
    Vft32FilmRequest request{};
};

TEST_F(FilmTest, RendersEveryTimeFromZeroToTheEndAsOneRun) {
    ASSERT_EQ(makeFilm(), 1);
    EXPECT_EQ(request.framesMade, 10u);

    // One begin, ten frames and one end. A begin and end around each frame would give thirty
    // entries instead of twelve.
    std::vector<int32_t> expectedStages = {1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3};
    EXPECT_EQ(stagesSeen(), expectedStages);
    const JobRecord& begin = filterLog.jobs.front();
    EXPECT_EQ(begin.height, kHeight);
    // Taken from the first frame job; the loop then requires the same block in every later job,
    // including the one that ends the run.
    RowTables* block = filterLog.jobs[1].rowTables;
    ASSERT_NE(block, nullptr);
    for (size_t i = 1; i < filterLog.jobs.size(); ++i) {
        const JobRecord& job = filterLog.jobs[i];
        EXPECT_EQ(job.rowTables, block) << "job " << i;
        EXPECT_EQ(job.width, kWidth);
        EXPECT_EQ(job.height, kHeight);
        EXPECT_EQ(job.bytesPerPixel, 3);
        EXPECT_EQ(job.frameModeGate, 0);
    }

    ASSERT_EQ(sink.frames.size(), 10u);
    for (uint32_t t = 0; t < 10; ++t) {
        // Job 0 is the begin stage, so the frame for time t is job 1 + t. Its shift is -10 + 20 *
        // t / 9 rounded to the nearest whole number: at time 2 that is -5.56, giving -6.
        const JobRecord& job = filterLog.jobs[1 + t];
        EXPECT_EQ(job.hueShift, kDefaultFilmShifts[t]) << "time " << t;
        EXPECT_EQ(job.saturationShift, kDefaultFilmShifts[t]) << "time " << t;
        // Frames lie back to back without a gap: time 9 starts at byte 216.
        EXPECT_EQ(job.dst, frames.data() + t * kFrameBytes) << "time " << t;
        const FrameSeen& seen = sink.frames[t];
        EXPECT_EQ(seen.time, t);
        EXPECT_EQ(seen.hueShift, kDefaultFilmShifts[t]);
        std::vector<uint8_t> expected = rendered(kDefaultFilmShifts[t], kDefaultFilmShifts[t]);
        EXPECT_EQ(seen.bits, expected) << "time " << t;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frames.begin() + t * kFrameBytes)) << t;
    }
    // Room for two frames more, untouched.
    EXPECT_EQ(frames[10 * kFrameBytes], 0x77);
    // Byte 240 above is the first after the ten frames and this one, byte 287, the last of the
    // buffer.
    EXPECT_EQ(frames.back(), 0x77);
}

TEST_F(FilmTest, LeavesTheSequenceAndThePictureAsTheyWere) {
    // Everything is copied by value before the run. The option records need copies of their own,
    // because the copied keys still point at the live records and would show any change on both
    // sides.
    std::vector<uint8_t> pictureBefore = picture;
    KeySeq headerBefore = *seq;
    std::vector<Key> keysBefore(seq->keys, seq->keys + seq->count);
    std::vector<HueOption> optionsBefore;
    for (const Key& key : keysBefore)
        optionsBefore.push_back(*key.option);

    ASSERT_EQ(makeFilm(), 1);
    EXPECT_EQ(std::memcmp(seq, &headerBefore, sizeof headerBefore), 0);
    EXPECT_EQ(std::memcmp(seq->keys, keysBefore.data(), sizeof(Key) * keysBefore.size()), 0);
    for (size_t i = 0; i < keysBefore.size(); ++i)
        EXPECT_EQ(std::memcmp(seq->keys[i].option, &optionsBefore[i], sizeof(HueOption)), 0) << i;
    EXPECT_EQ(picture, pictureBefore);
    EXPECT_EQ(request.filmSeq, seq);
    // Every frame job pointed at the library's working record, never a key's.
    for (const Key& key : keysBefore)
        EXPECT_EQ(keyLog.live.count(key.option), 0u);
}

TEST_F(FilmTest, WithoutAFrameBufferEachFrameGoesToTheFrameProc) {
    // With no buffer from the caller, the frame procedure is the only way out for the pixels.
    request.frames = nullptr;
    request.frameCapacity = 0;
    ASSERT_EQ(makeFilm(), 1);
    ASSERT_EQ(sink.frames.size(), 10u);
    // The library's own frame buffer starts zero-filled.
    EXPECT_EQ(sink.frames[3].bits, rendered(-3, -3, 0));
    EXPECT_EQ(sink.frames[9].bits, rendered(10, 10, 0));
}

TEST_F(FilmTest, ModeSelectsOneFrameAndTheEndKeyHoldsBeyondTheEnd) {
    // Only time 6 is rendered: -10 + 20 * 6 / 9 is 3.33, so the shift is 3.
    ASSERT_EQ(makeFilm(6), 1);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].time, 6u);
    EXPECT_EQ(sink.frames[0].hueShift, 3);
    EXPECT_EQ(request.framesMade, 1u);

    // The sink gathers frames across runs, so it is emptied before the next one is counted.
    sink.frames.clear();
    ASSERT_EQ(makeFilm(20), 1);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].hueShift, 10); // not extrapolated to 32
    EXPECT_EQ(sink.frames[0].saturationShift, 10);
}

TEST_F(FilmTest, RefusedRequestsRenderNothing) {
    struct Refusal {
        const char* what;
        // Each function breaks one thing in a request that is otherwise good, so a refusal can be
        // put down to that one thing.
        void (*spoil)(Vft32FilmRequest&, BITMAPINFOHEADER&);
        int32_t mode;
    } refusals[] = {
        {"a short record", [](Vft32FilmRequest& r, BITMAPINFOHEADER&) { r.size = 12; }, FILM_ALL_FRAMES},
        {"no sequence", [](Vft32FilmRequest& r, BITMAPINFOHEADER&) { r.filmSeq = nullptr; }, FILM_ALL_FRAMES},
        {"mode -2", [](Vft32FilmRequest&, BITMAPINFOHEADER&) {}, -2},
        {"32-bit frames", [](Vft32FilmRequest&, BITMAPINFOHEADER& f) { f.biBitCount = 32; }, FILM_ALL_FRAMES},
        {"top-down frames", [](Vft32FilmRequest&, BITMAPINFOHEADER& f) { f.biHeight = -2; }, FILM_ALL_FRAMES},
        {"no format", [](Vft32FilmRequest& r, BITMAPINFOHEADER&) { r.format = nullptr; }, FILM_ALL_FRAMES},
        {"no picture", [](Vft32FilmRequest& r, BITMAPINFOHEADER&) { r.srcBits = nullptr; }, FILM_ALL_FRAMES},
        {"room for 9 of 10 frames", [](Vft32FilmRequest& r, BITMAPINFOHEADER&) { r.frameCapacity = 9; },
         FILM_ALL_FRAMES},
        {"nowhere to put frames",
         [](Vft32FilmRequest& r, BITMAPINFOHEADER&) {
             r.frames = nullptr;
             r.frameProc = nullptr;
         },
         FILM_ALL_FRAMES},
    };
    for (const Refusal& refusal : refusals) {
        // A fresh request, format and buffer for each case, so that no spoiled field carries over
        // into the next.
        SetUp();
        refusal.spoil(request, format);
        // A value no run here could produce: finding 0 afterwards shows that MakeFilm wrote the
        // field and did not just leave it.
        request.framesMade = 55;
        EXPECT_EQ(makeFilm(refusal.mode), 0) << refusal.what;
        EXPECT_TRUE(filterLog.jobs.empty()) << refusal.what;
        EXPECT_TRUE(sink.frames.empty()) << refusal.what;
        EXPECT_EQ(frames[0], 0x77) << refusal.what;
        // The short record is left out, since it claims 12 bytes and nothing is expected of a
        // field it may not have.
        if (request.size == sizeof request) {
            EXPECT_EQ(request.framesMade, 0u) << refusal.what;
        }
        TearDown();
    }
    SetUp(); // for the fixture's own TearDown
    EXPECT_EQ(MakeFilm(nullptr, recordingKeyProc, recordingFilterProc, FILM_ALL_FRAMES), 0);
    EXPECT_EQ(MakeFilm(reinterpret_cast<FilmRequest*>(&request), nullptr, recordingFilterProc, -1), 0);
    EXPECT_EQ(MakeFilm(reinterpret_cast<FilmRequest*>(&request), recordingKeyProc, nullptr, -1), 0);
}

TEST_F(FilmTest, StoppedOrFailedRunsAreEndedAndGiveZero) {
    // The third frame is rendered and shown, but the sink answers 0 to it. So three frames were
    // seen, two count as made, and the end stage still runs.
    sink.stopAfter = 3;
    EXPECT_EQ(makeFilm(), 0);
    EXPECT_EQ(request.framesMade, 2u);
    EXPECT_EQ(sink.frames.size(), 3u);
    EXPECT_EQ(stagesSeen(), (std::vector<int32_t>{1, 2, 2, 2, 3}));

    resetProcLogs();
    sink = FrameSink{};
    filterLog.failStage = FILTER_STAGE_FRAME;
    // Four frames succeed and the fifth fails, which gives five frame stages in the log but only
    // four frames made. The end stage follows here as well.
    filterLog.failAfterFrames = 4;
    EXPECT_EQ(makeFilm(), 0);
    EXPECT_EQ(request.framesMade, 4u);
    EXPECT_EQ(stagesSeen(), (std::vector<int32_t>{1, 2, 2, 2, 2, 2, 3}));

    // A begin that fails holds no block, so there is nothing to end.
    resetProcLogs();
    sink = FrameSink{};
    filterLog.failStage = FILTER_STAGE_BEGIN;
    EXPECT_EQ(makeFilm(), 0);
    EXPECT_EQ(stagesSeen(), (std::vector<int32_t>{1}));
    EXPECT_TRUE(sink.frames.empty());

    // No working record: nothing reaches the filter.
    resetProcLogs();
    // Makes the key procedure's first allocation fail, so the run stops before its begin stage.
    keyLog.failAtAlloc = 1;
    EXPECT_EQ(makeFilm(), 0);
    EXPECT_TRUE(filterLog.jobs.empty());
}

TEST(FilmFrameBytes, RowsAreRoundedUpToFourBytes) {
    BITMAPINFOHEADER format{};
    format.biBitCount = 24;
    format.biWidth = 5;
    format.biHeight = 3;
    // 5 pixels take 15 bytes, rounded up to 16, times 3 rows. A width of 4 takes exactly 12 and
    // gets no padding, giving 36.
    EXPECT_EQ(vft32FilmFrameBytes(&format), 48u);
    format.biWidth = 4;
    EXPECT_EQ(vft32FilmFrameBytes(&format), 36u);
    format.biBitCount = 32;
    // A size of 0 marks a format the film cannot use, and a missing one.
    EXPECT_EQ(vft32FilmFrameBytes(&format), 0u);
    EXPECT_EQ(vft32FilmFrameBytes(nullptr), 0u);
}

} // namespace
