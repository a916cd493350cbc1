/*
 * Drives the module's vfAction as a host would over a run: begin() obtains a block through
 * instanceData, frame requests pass it back together with a key sequence, and end() gives it up.
 * What a frame must look like comes from modelOutput, fed with the options that expectedOption or
 * the test itself works out. Error texts are collected in messageLog(), which the fixture clears
 * along with findKeyCalls before each test. Where a test needs to see or steer a call into the
 * host library, it redirects that import to a function of this file.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ansi_text.h"
#include "core/abi/vft32_host.h"
#include "core/keys/interpolate.h"
#include "filter_module.h"
#include "host_fixture.h"
#include "import_redirect.h"
#include "misaligned_call.h"
#include "option_of.h"

namespace {

const wchar_t kOutOfMemory[] = L"記憶體不足。請關閉其它程式釋放系統資源後，再試一次。";

// Counts the module's calls of the host library's key search.
int findKeyCalls = 0;
// Forwards to the real search after counting, so a frame rendered under the redirect still gets
// its proper key.
int32_t __cdecl countingFindKey(const KeySeq* seq, Key** key, uint32_t span, uint32_t time) {
    ++findKeyCalls;
    return vft32FindKey(seq, key, span, time);
}

class RenderAction : public ::testing::Test {
protected:
    void SetUp() override {
        // The log and the counter are globals that outlive a test, so what an earlier test left
        // there would spoil the counts checked in this one.
        messageLog() = {};
        findKeyCalls = 0;
        seq = newKeySeq({{0, -10, -10}, {10, 50, 20}, {20, -90, 100}});
        ASSERT_NE(seq, nullptr);
    }
    void TearDown() override { deleteKeySeq(seq); }

    int32_t act(ActionRequest& r) { return hueModule().vfAction(0, &r); }

    // The block returned has to go to end() once the run is over. A failed begin is only noted
    // here, and the test carries on with whatever instanceData holds.
    void* begin(TestFrame& frame) {
        ActionRequest r = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, nullptr);
        EXPECT_EQ(act(r), 1);
        EXPECT_NE(r.instanceData, nullptr);
        return r.instanceData;
    }
    void end(TestFrame& frame, void* block) {
        ActionRequest r = frameRequest(ACTION_END, frame, nullptr, 0, 0, block);
        EXPECT_EQ(act(r), 1);
        EXPECT_EQ(r.instanceData, block) << "the end leaves instanceData as it was";
    }
    // The options a frame at `time` must be filtered with.
    HueOption expectedOption(uint32_t time, uint32_t span) {
        // With a span of 0 or 1 nothing is interpolated: the last key at or before the time holds.
        // Time 15 takes key 10's (50, 20) and time 9 takes key 0's; a time before all keys would
        // take the first.
        if (span <= 1) {
            int i = seq->count - 1;
            while (i > 0 && seq->keys[i].time > time)
                --i;
            return *seq->keys[i].option;
        }
        // Finds the first key later than the time, but stops at the last key. Time 10 gives the
        // pair 10 and 20, not 0 and 10; time 25 lies past the end and still uses the pair 10 and
        // 20.
        int i = 1;
        while (i < seq->count - 1 && seq->keys[i].time <= time)
            ++i;
        HueOption out = {};
        interpolateOption(time, seq->keys[i - 1], seq->keys[i], out);
        return out;
    }

    KeySeq* seq = nullptr;
};

TEST_F(RenderAction, WholeRunGivesTheKeysOptionsForEachFrame) {
    TestFrame frame(7, 5);
    void* block = begin(frame);
    struct Case {
        uint32_t time, span;
    };
    for (Case c : {Case{0, 30}, Case{3, 30}, Case{10, 30}, Case{15, 30}, Case{19, 30}, Case{20, 30}, Case{25, 30},
                   Case{15, 0}, Case{15, 1}, Case{9, 1}, Case{20, 1}}) {
        // Refilled for each case, so pixels left by the case before cannot pass for this one's
        // output.
        frame.dst.assign(frame.dst.size(), 0xA5);
        ActionRequest r = frameRequest(ACTION_FRAME, frame, seq, c.time, c.span, block);
        ASSERT_EQ(act(r), 1) << c.time;
        const HueOption option = expectedOption(c.time, c.span);
        EXPECT_EQ(frame.dst, modelOutput(frame, option))
            << "time " << c.time << " span " << c.span << ": " << option.hueShift << "," << option.saturationShift;
        EXPECT_EQ(r.instanceData, block);
    }
    end(frame, block);
    EXPECT_TRUE(messageLog().texts.empty());
}

TEST_F(RenderAction, FramesFollowTheInterpolationRule) {
    // Keys 0 (10, 10) and 9 (-10, -10): one time unit on, falling values stay nearer the first key.
    KeySeq* falling = newKeySeq({{0, 10, 10}, {9, -10, -10}});
    TestFrame frame(4, 2);
    void* block = begin(frame);
    ActionRequest r = frameRequest(ACTION_FRAME, frame, falling, 1, 10, block);
    ASSERT_EQ(act(r), 1);
    // The change is -20 / 9 = -2.22; adding 0.5 and dropping the fraction leaves -1, so the result
    // is 9 although 8 would be nearer to the exact 7.78.
    EXPECT_EQ(frame.dst, modelOutput(frame, optionOf(9, 9)));
    end(frame, block);
    deleteKeySeq(falling);
}

TEST_F(RenderAction, FailedBeginReportsOnceAndKeepsInstanceData) {
    TestFrame frame(2, 2);
    frame.header.biHeight = 0x7FFFFFFF; // its block does not fit 32 bits
    // The odd pointer value is only compared: it tells a field left alone from one set to null,
    // which a null start could not.
    ActionRequest r = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, reinterpret_cast<void*>(0x5150));
    EXPECT_EQ(act(r), 0);
    EXPECT_EQ(r.instanceData, reinterpret_cast<void*>(0x5150));
    ASSERT_EQ(messageLog().texts.size(), 1u);
    EXPECT_EQ(messageLog().texts[0], bytesInCodePage(kOutOfMemory));
    // The 26 characters take two bytes each in the code page, and the terminator is not counted.
    EXPECT_EQ(messageLog().texts[0].size(), 52u);
    EXPECT_EQ(messageLog().arguments, (std::vector<int32_t>{1, 0, 0}));
}

TEST_F(RenderAction, FrameWithNullPixelsReportsOnce) {
    TestFrame frame(3, 2);
    void* block = begin(frame);
    const std::vector<uint8_t> before = frame.dst;
    ActionRequest r = frameRequest(ACTION_FRAME, frame, seq, 5, 30, block);
    // Cleared after a good begin, so it is the frame that fails, and it must do so before any
    // pixel of dst is written.
    r.srcBits = nullptr;
    EXPECT_EQ(act(r), 0);
    EXPECT_EQ(frame.dst, before);
    ASSERT_EQ(messageLog().texts.size(), 1u);
    EXPECT_EQ(messageLog().texts[0], bytesInCodePage(kOutOfMemory));
    // A failed frame does not close the run: the block is still valid and has to be ended.
    end(frame, block);
}

TEST_F(RenderAction, NoBlockNoWork) {
    TestFrame frame(3, 2);
    const std::vector<uint8_t> before = frame.dst;
    // Without a block, frame and end both answer 0 and stay silent, unlike the null pixels above,
    // which bring up a message.
    ActionRequest r = frameRequest(ACTION_FRAME, frame, seq, 5, 30, nullptr);
    EXPECT_EQ(act(r), 0);
    EXPECT_EQ(frame.dst, before);
    ActionRequest e = frameRequest(ACTION_END, frame, nullptr, 0, 0, nullptr);
    EXPECT_EQ(act(e), 0);
    EXPECT_TRUE(messageLog().texts.empty());
}

TEST_F(RenderAction, SkippedFrameStillLooksUpItsKey) {
    ImportRedirect redirect(hueModule().module, "Vft32.dll", "vft32FindKey", reinterpret_cast<void*>(countingFindKey));
    ASSERT_TRUE(redirect);
    TestFrame frame(3, 2);
    void* block = begin(frame);
    const std::vector<uint8_t> before = frame.dst;
    for (int32_t mode : {11, 12}) {
        ActionRequest r = frameRequest(ACTION_FRAME, frame, seq, 5, 30, block);
        r.frameModeGate = 1;
        r.frameMode = mode;
        EXPECT_EQ(act(r), 1);
        EXPECT_EQ(frame.dst, before);
    }
    // One lookup for each of the two modes: the skip comes after the key search and still answers
    // 1 with dst unchanged.
    EXPECT_EQ(findKeyCalls, 2);
    end(frame, block);
}

// Two keys at one time cannot be interpolated between: the found key's options hold.
TEST_F(RenderAction, DeclinedInterpolationUsesTheFoundKey) {
    KeySeq* twin = newKeySeq({{0, 0, 0}, {5, 30, 40}, {5, 60, 80}});
    TestFrame frame(4, 3);
    void* block = begin(frame);
    ActionRequest r = frameRequest(ACTION_FRAME, frame, twin, 7, 30, block);
    ASSERT_EQ(act(r), 1);
    Key* found = nullptr;
    // Asks the real library which of the two keys at time 5 it finds instead of assuming one.
    // Their options differ, (30, 40) and (60, 80), so using the wrong key would show in the
    // pixels.
    vft32FindKey(twin, &found, 30, 7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(frame.dst, modelOutput(frame, *found->option));
    end(frame, block);
    deleteKeySeq(twin);
}

TEST_F(RenderAction, OtherCodesFilterWithZeroShiftsAndNoKey) {
    ImportRedirect redirect(hueModule().module, "Vft32.dll", "vft32FindKey", reinterpret_cast<void*>(countingFindKey));
    TestFrame frame(5, 3);
    void* block = begin(frame);
    // The sequence is passed along here too, yet no key is looked up, and the pixels are those of
    // shifts (0, 0).
    for (int32_t code : {5, -1, 99}) {
        frame.dst.assign(frame.dst.size(), 0xA5);
        ActionRequest r = frameRequest(code, frame, seq, 5, 30, block);
        EXPECT_EQ(act(r), 1) << code;
        EXPECT_EQ(frame.dst, modelOutput(frame, optionOf(0, 0))) << code;
    }
    EXPECT_EQ(findKeyCalls, 0);
    end(frame, block);
}

TEST_F(RenderAction, BitCounts) {
    {
        TestFrame frame(5, 3, 32);
        void* block = begin(frame);
        // Time 10 falls exactly on the second key, so the expected options are its own (50, 20)
        // with no rounding involved.
        ActionRequest r = frameRequest(ACTION_FRAME, frame, seq, 10, 30, block);
        ASSERT_EQ(act(r), 1);
        EXPECT_EQ(frame.dst, modelOutput(frame, optionOf(50, 20)));
        // In a 32-bit pixel the bytes at 3, 7, 11 and so on hold no colour; they must arrive in
        // dst as they were in src.
        for (size_t i = 3; i < frame.src.size(); i += 4)
            ASSERT_EQ(frame.dst[i], frame.src[i]) << "fourth byte carried at " << i;
        end(frame, block);
    }
    for (uint16_t bits : {8, 15, 16, 0, 48}) {
        TestFrame frame(6, 3, 24);
        void* block = begin(frame);
        // Changed only after the begin, so the run opens as a normal 24-bit one and the refusal
        // comes from the frame request. It is silent, as the empty log at the end shows.
        frame.header.biBitCount = bits;
        const std::vector<uint8_t> before = frame.dst;
        ActionRequest r = frameRequest(ACTION_FRAME, frame, seq, 10, 30, block);
        EXPECT_EQ(act(r), 0) << bits << " bits are refused";
        EXPECT_EQ(frame.dst, before);
        end(frame, block);
    }
    EXPECT_TRUE(messageLog().texts.empty());
}

TEST_F(RenderAction, TopDownFrames) {
    // A negative height marks a DIB whose rows are stored from the top down; this one has 4 rows.
    TestFrame frame(6, -4);
    void* block = begin(frame);
    ActionRequest r = frameRequest(ACTION_FRAME, frame, seq, 10, 30, block);
    ASSERT_EQ(act(r), 1);
    EXPECT_EQ(frame.dst, modelOutput(frame, optionOf(50, 20)));
    end(frame, block);
}

TEST_F(RenderAction, FrameTallerThanItsRunIsRefused) {
    TestFrame small(4, 2), tall(4, 3);
    // The block is made for 2 rows, so the 3-row frame given with it must be turned down before
    // anything is written, and without a message.
    void* block = begin(small);
    const std::vector<uint8_t> before = tall.dst;
    ActionRequest r = frameRequest(ACTION_FRAME, tall, seq, 10, 30, block);
    EXPECT_EQ(act(r), 0);
    EXPECT_EQ(tall.dst, before);
    EXPECT_TRUE(messageLog().texts.empty());
    end(small, block);
}

// The comparison passes on whatever the host library answers.
int32_t compareAnswer = 0;
// Holds the arguments of the latest redirected comparison, so the test can check what the module
// passed on.
struct CompareCall {
    const KeySeq* seq;
    KeyProc proc;
    uint32_t a, b;
    int32_t size;
} compareCall;
int32_t __cdecl fakeIsSameOption(const KeySeq* seq, KeyProc proc, uint32_t a, uint32_t b, int32_t size) {
    compareCall = {seq, proc, a, b, size};
    return compareAnswer;
}

TEST_F(RenderAction, CompareIsPassedOn) {
    TestFrame frame(1, 1);
    ActionRequest r = frameRequest(ACTION_COMPARE, frame, seq, 10, 0, nullptr);
    // First with the real library: the keys at 10 and 20 hold (50, 20) and (-90, 100) and so
    // differ, while a time compared with itself is the same.
    r.compareTime = 20;
    EXPECT_EQ(act(r), 0) << "keys 10 and 20 differ";
    r.compareTime = 10;
    EXPECT_EQ(act(r), 1);

    ImportRedirect redirect(hueModule().module, "Vft32.dll", "IsSameOption", reinterpret_cast<void*>(fakeIsSameOption));
    ASSERT_TRUE(redirect);
    // Values other than 0 and 1 show that the answer is handed back as it is, not turned into a
    // yes or no.
    for (int32_t answer : {0, 1, 2, -1, 12345}) {
        compareAnswer = answer;
        r.compareTime = 3;
        EXPECT_EQ(act(r), answer);
        EXPECT_EQ(compareCall.seq, seq);
        EXPECT_NE(compareCall.proc, nullptr);
        // The order matters: compareTime goes first and the request's own time, 10, second.
        EXPECT_EQ(compareCall.a, 3u);
        EXPECT_EQ(compareCall.b, 10u);
        EXPECT_EQ(compareCall.size, 28);
    }
}

TEST_F(RenderAction, EnteredWithAFourByteAlignedStack) {
    for (uint32_t misalignment : kMisalignments) {
        TestFrame frame(9, 4);
        ActionRequest r = frameRequest(ACTION_BEGIN, frame, seq, 0, 0, nullptr);
        const void* vfAction = reinterpret_cast<const void*>(hueModule().vfAction);
        uint32_t args[] = {0, reinterpret_cast<uint32_t>(&r)};
        ASSERT_EQ(callMisaligned(vfAction, misalignment, 2, args), 1u);
        void* block = r.instanceData;
        ActionRequest f = frameRequest(ACTION_FRAME, frame, seq, 15, 30, block);
        // The same argument words serve all three calls; only the request pointer changes. Begin,
        // frame and end each go through the misaligned entry, and time 15, halfway between two
        // keys, makes the frame interpolate there.
        args[1] = reinterpret_cast<uint32_t>(&f);
        ASSERT_EQ(callMisaligned(vfAction, misalignment, 2, args), 1u);
        EXPECT_EQ(frame.dst, modelOutput(frame, expectedOption(15, 30)));
        ActionRequest e = frameRequest(ACTION_END, frame, seq, 0, 0, block);
        args[1] = reinterpret_cast<uint32_t>(&e);
        EXPECT_EQ(callMisaligned(vfAction, misalignment, 2, args), 1u);
    }
}

} // namespace
