/*
 * Calls the module's vfGetInfo through info() and checks both its answer and what it writes into
 * the object passed to it. For the film requests, ImportRedirect usually puts recordMakeFilm in
 * place of the host library's MakeFilm; it copies its arguments into the global film, which a test
 * resets before the call and reads after it. One test keeps the real library and compares the
 * rendered frames with the pixel model. The last one takes the two procedures recorded in film and
 * enters them on a misaligned stack.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/abi/film_request.h"
#include "core/abi/vft32_host.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "import_redirect.h"
#include "misaligned_call.h"

namespace {

int32_t info(int32_t kind, void* object) {
    return hueModule().vfGetInfo(0, 0, kind, object);
}

// Sets the whole record to one byte, so a memcmp with a second such record shows a write to any
// part of it, reserved bytes included.
HueOption filled(uint8_t byte) {
    HueOption o;
    std::memset(&o, byte, sizeof o);
    return o;
}

TEST(InfoRequests, InitKeysGivesTheDefaults) {
    // The keys start with shifts of 1, which is neither default, so the checks below pass only if
    // the call wrote each key's option.
    KeySeq* seq = newKeySeq({{0, 1, 1}, {4, 1, 1}, {8, 1, 1}}, 0xEE);
    ASSERT_NE(seq, nullptr);
    // A shallow copy: it covers the count and the key pointer, not the keys themselves, which are
    // checked one by one.
    const KeySeq header = *seq;
    EXPECT_EQ(info(INFO_INIT_KEYS, seq), 1);
    EXPECT_EQ(0, std::memcmp(seq, &header, sizeof header)) << "the header stays";
    for (int i = 0; i < 3; ++i) {
        const HueOption& o = *seq->keys[i].option;
        for (uint8_t b : o.reserved)
            ASSERT_EQ(b, 0) << "key " << i;
        // The defaults are not a ramp: the first key gets -10 and both later ones get 10.
        EXPECT_EQ(o.hueShift, i == 0 ? -10 : 10);
        EXPECT_EQ(o.saturationShift, i == 0 ? -10 : 10);
        EXPECT_EQ(seq->keys[i].time, uint32_t(4 * i));
    }
    deleteKeySeq(seq);
}

TEST(InfoRequests, InitKeysWithNoKeysWritesNothing) {
    HueOption record = filled(0x77);
    Key key = {0, &record};
    // A usable key stands behind the pointer, so a loop that ran once, or took -1 as a large
    // unsigned count, would change record and be noticed.
    for (int32_t count : {0, -1, -100}) {
        KeySeq seq = {0, 0, count, &key, nullptr};
        EXPECT_EQ(info(INFO_INIT_KEYS, &seq), 1);
        const HueOption untouched = filled(0x77);
        EXPECT_EQ(0, std::memcmp(&record, &untouched, sizeof record)) << count;
    }
}

// What the module hands MakeFilm, as the host library sees it.
struct FilmCall {
    int calls = 0;
    KeySeq seq = {};
    // Copies of the keys and their options. seq.keys still points at the caller's array, which is
    // lent only for the call, so tests read these instead.
    std::vector<Key> keys;
    std::vector<HueOption> options;
    KeyProc keyProc = nullptr;
    FilterProc filterProc = nullptr;
    int32_t mode = 0;
    // Set by the test before the call; recordMakeFilm returns it to the module.
    int32_t answer = 0;
} film;

// Follows request->filmSeq without a check, so the module must have put a sequence there before it
// calls MakeFilm.
int32_t __cdecl recordMakeFilm(FilmRequest* request, KeyProc keyProc, FilterProc filterProc, int32_t mode) {
    ++film.calls;
    film.seq = *request->filmSeq;
    film.keys.assign(film.seq.keys, film.seq.keys + film.seq.count);
    film.options.clear();
    for (const Key& k : film.keys)
        film.options.push_back(*k.option);
    film.keyProc = keyProc;
    film.filterProc = filterProc;
    film.mode = mode;
    return film.answer;
}

TEST(InfoRequests, MakeFilmLendsTheDefaultSequence) {
    ImportRedirect redirect(hueModule().module, "Vft32.dll", "MakeFilm", reinterpret_cast<void*>(recordMakeFilm));
    ASSERT_TRUE(redirect);
    // The 7 shows that the library's answer comes back unchanged rather than as 0 or 1, and the 0
    // that filmSeq is cleared after a failure too.
    for (int32_t answer : {1, 0, 7}) {
        film = {};
        film.answer = answer;
        Vft32FilmRequest request = {};
        request.size = sizeof request;
        EXPECT_EQ(info(INFO_MAKE_FILM, &request), answer);
        EXPECT_EQ(request.filmSeq, nullptr) << "null again afterwards";
        ASSERT_EQ(film.calls, 1);
        EXPECT_EQ(film.seq.endTime, 9u);
        ASSERT_EQ(film.seq.count, 2);
        EXPECT_EQ(film.keys[0].time, 0u);
        EXPECT_EQ(film.keys[1].time, 9u);
        EXPECT_EQ(film.options[0].hueShift, -10);
        EXPECT_EQ(film.options[0].saturationShift, -10);
        EXPECT_EQ(film.options[1].hueShift, 10);
        EXPECT_EQ(film.options[1].saturationShift, 10);
        EXPECT_EQ(film.mode, -1);
        EXPECT_NE(film.keyProc, nullptr);
        EXPECT_NE(film.filterProc, nullptr);
    }
}

TEST(InfoRequests, MakeFilmUsesTheHostsSequence) {
    ImportRedirect redirect(hueModule().module, "Vft32.dll", "MakeFilm", reinterpret_cast<void*>(recordMakeFilm));
    // These shifts differ from the defaults of -10 and 10, so the 7 found in the second option can
    // only come from the host's own keys.
    KeySeq* seq = newKeySeq({{0, 5, 6}, {3, 7, 8}});
    film = {};
    film.answer = 1;
    Vft32FilmRequest request = {};
    request.size = sizeof request;
    request.filmSeq = seq;
    EXPECT_EQ(info(INFO_MAKE_FILM, &request), 1);
    EXPECT_EQ(request.filmSeq, seq);
    EXPECT_EQ(film.seq.endTime, 3u);
    EXPECT_EQ(film.options[1].hueShift, 7);
    deleteKeySeq(seq);
}

// The real film through our host library: every frame as the pixel model gives it.
TEST(InfoRequests, MakeFilmRendersEveryFrame) {
    TestFrame picture(6, 4);
    const uint32_t frameBytes = vft32FilmFrameBytes(&picture.header);
    ASSERT_EQ(frameBytes, picture.src.size());
    std::vector<uint8_t> frames(frameBytes * 10);
    Vft32FilmRequest request = {};
    request.size = sizeof request;
    request.format = &picture.header;
    request.srcBits = picture.src.data();
    request.frames = frames.data();
    request.frameCapacity = 10;
    ASSERT_EQ(info(INFO_MAKE_FILM, &request), 1);
    EXPECT_EQ(request.filmSeq, nullptr);
    EXPECT_EQ(request.framesMade, 10u);
    // From -10 to 10 in 9 steps is 20 / 9 = 2.22 a step: time 1 gives -7.78, so -8, time 3 gives
    // -3.33, so -3, and time 9 reaches the second key's 10.
    const int32_t expected[] = {-10, -8, -6, -3, -1, 1, 3, 6, 8, 10};
    for (uint32_t t = 0; t < 10; ++t) {
        HueOption o = {};
        o.hueShift = o.saturationShift = expected[t];
        const std::vector<uint8_t> model = modelOutput(picture, o);
        for (int32_t row = 0; row < 4; ++row) // the pixels; the bytes between rows are the library's
            EXPECT_EQ(0, std::memcmp(frames.data() + t * frameBytes + row * picture.stride,
                                     model.data() + row * picture.stride, 6 * 3))
                << "frame " << t << " row " << row;
    }
}

TEST(InfoRequests, OtherKinds) {
    HueOption record = filled(0x31);
    EXPECT_EQ(info(INFO_QUERY3, &record), 20);
    for (int32_t kind : {2, 4, 5, -1, 0x7FFFFFFF})
        EXPECT_EQ(info(kind, &record), 1) << kind;
    const HueOption untouched = filled(0x31);
    EXPECT_EQ(0, std::memcmp(&record, &untouched, sizeof record));
    EXPECT_EQ(info(2, nullptr), 1);
}

// The procedures the module lends MakeFilm, entered as a foreign host would.
TEST(InfoRequests, LentProceduresTakeAFourByteAlignedStack) {
    ImportRedirect redirect(hueModule().module, "Vft32.dll", "MakeFilm", reinterpret_cast<void*>(recordMakeFilm));
    film = {};
    Vft32FilmRequest request = {};
    // The answer is not looked at, as only the recorded procedures matter here. Had the redirect
    // not taken effect, film.keyProc would still be null and the next check would stop the test.
    info(INFO_MAKE_FILM, &request);
    ASSERT_NE(film.keyProc, nullptr);
    for (uint32_t misalignment : kMisalignments) {
        // The interpolation's rounding to double, through a misaligned entry.
        HueOption a = {}, b = {}, out = {};
        // At time 7 of 10 the exact change is 31.5, right on a half. In double, 0.7 * 45 falls
        // just below that; adding 0.5 and dropping the fraction then gives 31, and for -45 it
        // gives -30. Arithmetic of another precision can land on the other side.
        b.hueShift = 45;
        b.saturationShift = -45;
        Key from = {0, &a}, to = {10, &b};
        HueOption* target = &out;
        // Arguments go over as 32-bit words, which holds pointers only in a 32-bit build. The
        // third one is the address of a pointer to the result, not of the result itself.
        const uint32_t keyArgs[] = {KEY_INTERPOLATE, 7, reinterpret_cast<uint32_t>(&target),
                                    reinterpret_cast<uint32_t>(&from), reinterpret_cast<uint32_t>(&to)};
        EXPECT_EQ(callMisaligned(reinterpret_cast<const void*>(film.keyProc), misalignment, 5, keyArgs), 1u);
        EXPECT_EQ(out.hueShift, 31);
        EXPECT_EQ(out.saturationShift, -30);

        TestFrame frame(11, 3);
        FrameJob job = {};
        job.src = frame.src.data();
        job.dst = frame.dst.data();
        job.option = &b;
        job.width = 11;
        job.bytesPerPixel = 3;
        job.height = 3;
        const uint32_t jobArgs[] = {reinterpret_cast<uint32_t>(&job)};
        // The three stages run in order on one job with only stage changing, and dst is compared
        // after the last of them.
        for (int32_t stage : {1, 2, 3}) {
            job.stage = stage;
            EXPECT_EQ(callMisaligned(reinterpret_cast<const void*>(film.filterProc), misalignment, 1, jobArgs), 1u)
                << "stage " << stage;
        }
        EXPECT_EQ(frame.dst, modelOutput(frame, b));
    }
}

} // namespace
