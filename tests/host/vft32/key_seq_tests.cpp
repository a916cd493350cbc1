// Making, copying and freeing key sequences, and what the library holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/keys/key_proc.h"
#include "recording_procs.h"

namespace {

class KeySeqTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcLogs();
        before = libraryCounts();
    }
    // Compares with the counts taken in SetUp and not with zero, so anything the library already
    // held does not matter. The live list covers the same ground from the key procedure's side.
    void expectNothingHeldBeyondStart() {
        Vft32Counts now = libraryCounts();
        EXPECT_EQ(now.optionRecords, before.optionRecords);
        EXPECT_EQ(now.keyArrays, before.keyArrays);
        EXPECT_EQ(now.sequences, before.sequences);
        EXPECT_TRUE(keyLog.live.empty()) << keyLog.live.size() << " records of the key procedure still live";
    }
    Vft32Counts before{};
};

TEST_F(KeySeqTest, NewSequenceHasItsTimesZeroOptionsAndKeyProc) {
    const uint32_t times[] = {0, 4, 9};
    KeySeq* seq = vft32NewKeySeq(3, times, recordingKeyProc, HUE_OPTION_SIZE);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->endTime, 9u);
    EXPECT_EQ(seq->count, 3);
    EXPECT_EQ(seq->keyProc, recordingKeyProc);
    EXPECT_EQ(seq->reserved0, 0u);
    // Compared as whole records, so the reserved bytes must be zero as well as the shifts.
    const HueOption zero{};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seq->keys[i].time, times[i]);
        ASSERT_NE(seq->keys[i].option, nullptr);
        EXPECT_EQ(std::memcmp(seq->keys[i].option, &zero, sizeof zero), 0) << "key " << i;
    }
    // One allocation for each key, all through the procedure that was passed in.
    EXPECT_EQ(keyLog.allocs, 3);
    Vft32Counts made = libraryCounts();
    EXPECT_EQ(made.optionRecords, before.optionRecords + 3);
    EXPECT_EQ(made.keyArrays, before.keyArrays + 1);
    EXPECT_EQ(made.sequences, before.sequences + 1);

    EXPECT_EQ(vft32DeleteKeySeq(seq), 1);
    EXPECT_EQ(keyLog.frees, 3);
    expectNothingHeldBeyondStart();
}

TEST_F(KeySeqTest, NewRefusesWhatIsNoSequence) {
    const uint32_t descending[] = {0, 9, 4};
    const uint32_t one[] = {0};
    EXPECT_EQ(vft32NewKeySeq(3, descending, recordingKeyProc, HUE_OPTION_SIZE), nullptr);
    EXPECT_EQ(vft32NewKeySeq(0, one, recordingKeyProc, HUE_OPTION_SIZE), nullptr);
    EXPECT_EQ(vft32NewKeySeq(-1, one, recordingKeyProc, HUE_OPTION_SIZE), nullptr);
    EXPECT_EQ(vft32NewKeySeq(1, nullptr, recordingKeyProc, HUE_OPTION_SIZE), nullptr);
    EXPECT_EQ(vft32NewKeySeq(1, one, nullptr, 0), nullptr);
    // The refusals come before the first allocation, so there is nothing to undo.
    EXPECT_EQ(keyLog.allocs, 0);
    expectNothingHeldBeyondStart();
}

TEST_F(KeySeqTest, NewWithAFailingAllocationHoldsNothing) {
    const uint32_t times[] = {0, 3, 6, 9};
    for (int failing = 1; failing <= 4; ++failing) {
        resetProcLogs();
        keyLog.failAtAlloc = failing;
        EXPECT_EQ(vft32NewKeySeq(4, times, recordingKeyProc, HUE_OPTION_SIZE), nullptr) << failing;
        // When allocation number n fails, n - 1 records exist and each must be given back: a
        // failure at the third frees two.
        EXPECT_EQ(keyLog.frees, failing - 1) << failing;
        expectNothingHeldBeyondStart();
    }
}

TEST_F(KeySeqTest, CopyIsCompleteAndIndependent) {
    KeySeq* original = newShiftSeq({{0, -10, -20}, {5, 30, 40}, {9, 170, -90}}, recordingKeyProc);
    ASSERT_NE(original, nullptr);
    // Marks in reserved fields show that the header and the records are copied whole, not just the
    // fields with a known use.
    original->reserved0 = 0xC0FFEE;
    original->keys[1].option->reserved[7] = 0x5A;
    const Key* originalKeys = original->keys;

    KeySeq copy{};
    ASSERT_EQ(vft32DupKeySeq(original, &copy, HUE_OPTION_SIZE), 1);
    EXPECT_EQ(copy.reserved0, 0xC0FFEEu);
    EXPECT_EQ(copy.endTime, 9u);
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(copy.keyProc, recordingKeyProc);
    EXPECT_NE(copy.keys, originalKeys);
    EXPECT_EQ(keyLog.copies, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.keys[i].time, original->keys[i].time);
        EXPECT_NE(copy.keys[i].option, original->keys[i].option) << "key " << i << " shares its record";
        EXPECT_EQ(std::memcmp(copy.keys[i].option, original->keys[i].option, sizeof(HueOption)), 0) << i;
    }

    // Editing and freeing the copy leaves the original as it was.
    copy.keys[1].option->hueShift = 99;
    copy.keys[2].time = 7;
    EXPECT_EQ(original->keys[1].option->hueShift, 30);
    EXPECT_EQ(original->keys[2].time, 9u);
    EXPECT_EQ(vft32FreeKeySeq(&copy), 1);
    // Freeing drops the keys but leaves the header itself and its other fields, such as the end
    // time, in place.
    EXPECT_EQ(copy.keys, nullptr);
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(copy.endTime, 9u);
    EXPECT_EQ(original->keys, originalKeys);
    EXPECT_EQ(original->keys[0].option->hueShift, -10);
    EXPECT_EQ(original->keys[2].option->saturationShift, -90);
    EXPECT_EQ(original->keys[1].option->reserved[7], 0x5A);

    EXPECT_EQ(vft32DeleteKeySeq(original), 1);
    expectNothingHeldBeyondStart();
}

// The edit action copies a sequence whose records the library made itself,
// gives the copy the module's key procedure and frees it: the library's own
// records must be released by the library, never handed to that procedure.
TEST_F(KeySeqTest, OwnRecordsAreReleasedByTheLibraryWhateverKeyProcTheSequenceGets) {
    const uint32_t times[] = {0, 9};
    // With no key procedure the library makes the option records itself.
    KeySeq* host = vft32NewKeySeq(2, times, nullptr, HUE_OPTION_SIZE);
    ASSERT_NE(host, nullptr);
    host->keys[1].option->hueShift = 12;
    EXPECT_EQ(libraryCounts().optionRecords, before.optionRecords + 2);

    KeySeq work{};
    ASSERT_EQ(vft32DupKeySeq(host, &work, HUE_OPTION_SIZE), 1);
    EXPECT_EQ(work.keys[1].option->hueShift, 12);
    work.keyProc = recordingKeyProc;
    // The host's old keys go first, while its header still points at them. After the assignment
    // below both headers share the copy's keys, so only one of them may be freed; here that is the
    // host's.
    ASSERT_EQ(vft32FreeKeySeq(host), 1);
    *host = work; // the commit: the host's header takes over the copy
    EXPECT_EQ(vft32DeleteKeySeq(host), 1);
    // No frees, although the sequence carried the recording procedure when it was deleted: who
    // releases a record depends on who made it, not on the keyProc field.
    EXPECT_EQ(keyLog.frees, 0);
    EXPECT_EQ(keyLog.allocs, 0);
    expectNothingHeldBeyondStart();
}

// A key procedure that fails on its Nth allocation, at every point of a copy.
TEST_F(KeySeqTest, CopyWithAFailingAllocationFreesWhatItMadeAndLeavesTheTarget) {
    KeySeq* original = newShiftSeq({{0, 1, 2}, {3, 3, 4}, {6, 5, 6}, {9, 7, 8}}, recordingKeyProc);
    ASSERT_NE(original, nullptr);
    const Vft32Counts withOriginal = libraryCounts();
    for (int failing = 1; failing <= 4; ++failing) {
        // Only the counters are set back, so keyLog.live goes on listing the original's four
        // records, which the checks below count.
        keyLog.allocs = 0;
        keyLog.frees = 0;
        keyLog.failAtAlloc = failing;
        KeySeq target{};
        // A pattern no real header would have, so that any write to the target shows up, even one
        // that stores zeros.
        std::memset(&target, 0xCD, sizeof target);
        KeySeq untouched = target;
        EXPECT_EQ(vft32DupKeySeq(original, &target, HUE_OPTION_SIZE), 0) << failing;
        EXPECT_EQ(std::memcmp(&target, &untouched, sizeof target), 0) << failing;
        EXPECT_EQ(keyLog.frees, failing - 1) << failing;
        EXPECT_EQ(keyLog.live.size(), 4u) << failing; // the original's only
        Vft32Counts now = libraryCounts();
        EXPECT_EQ(now.optionRecords, withOriginal.optionRecords) << failing;
        EXPECT_EQ(now.keyArrays, withOriginal.keyArrays) << failing;
    }
    // A refused copy: the record it was to fill is released too.
    keyLog.failAtAlloc = 0;
    for (int failing = 1; failing <= 4; ++failing) {
        keyLog.frees = 0;
        keyLog.copies = 0;
        keyLog.failAtCopy = failing;
        KeySeq target{};
        EXPECT_EQ(vft32DupKeySeq(original, &target, HUE_OPTION_SIZE), 0) << failing;
        EXPECT_EQ(target.keys, nullptr) << failing;
        // One more than in the loop above: when copy number n is refused, its record has already
        // been allocated, so n records are released and not n - 1.
        EXPECT_EQ(keyLog.frees, failing) << failing;
        EXPECT_EQ(keyLog.live.size(), 4u) << failing;
        EXPECT_EQ(libraryCounts().optionRecords, withOriginal.optionRecords) << failing;
    }
    keyLog.failAtCopy = 0;
    EXPECT_EQ(original->keys[3].option->saturationShift, 8);
    EXPECT_EQ(vft32DeleteKeySeq(original), 1);
    expectNothingHeldBeyondStart();
}

TEST_F(KeySeqTest, CopyRefusesASequenceItCannotCopyWhole) {
    HueOption option{};
    Key keys[2] = {{0, &option}, {9, nullptr}};
    KeySeq noRecord{0, 9, 2, keys, recordingKeyProc};
    KeySeq noKeys{0, 9, 0, keys, recordingKeyProc};
    KeySeq nullKeys{0, 9, 2, nullptr, recordingKeyProc};
    KeySeq target{};
    // A mark to show that a refused copy leaves the target alone.
    target.count = 77;
    // The three sources are a key without a record, a count of 0 and a missing key array.
    for (const KeySeq* source : {&noRecord, &noKeys, &nullKeys}) {
        EXPECT_EQ(vft32DupKeySeq(source, &target, HUE_OPTION_SIZE), 0);
        EXPECT_EQ(target.count, 77);
    }
    EXPECT_EQ(vft32DupKeySeq(nullptr, &target, HUE_OPTION_SIZE), 0);
    EXPECT_EQ(vft32DupKeySeq(&noRecord, nullptr, HUE_OPTION_SIZE), 0);
    expectNothingHeldBeyondStart();
}

// A sequence the host built itself (here the film's lent sequence) is copied
// like any other, and freeing it releases nothing.
TEST_F(KeySeqTest, ForeignKeysAreCopiedButNeverFreed) {
    // These records and keys live on the stack, so the library did not make them and must not
    // release them.
    HueOption first = hueFirstKeyOption;
    HueOption later = hueLaterKeyOption;
    Key keys[2] = {{0, &first}, {9, &later}};
    KeySeq lent{0, 9, 2, keys, hueKeyProc};

    KeySeq copy{};
    ASSERT_EQ(vft32DupKeySeq(&lent, &copy, HUE_OPTION_SIZE), 1);
    EXPECT_EQ(copy.keys[1].option->hueShift, 10);
    // The copy of a lent sequence belongs to the library, so it is freed in the usual way; the
    // lent one below is refused with 0 and keeps its keys and count.
    EXPECT_EQ(vft32FreeKeySeq(&copy), 1);

    EXPECT_EQ(vft32FreeKeySeq(&lent), 0);
    EXPECT_EQ(lent.keys, keys);
    EXPECT_EQ(lent.count, 2);
    EXPECT_EQ(vft32DeleteKeySeq(&lent), 0);
    expectNothingHeldBeyondStart();
}

TEST_F(KeySeqTest, FreeingTwiceReleasesOnce) {
    KeySeq* seq = newShiftSeq({{0, 0, 0}, {9, 0, 0}}, recordingKeyProc);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(vft32FreeKeySeq(seq), 1);
    // The first call emptied the sequence, so the second finds nothing to release and still
    // reports success. The two frees counted below both come from the first.
    EXPECT_EQ(vft32FreeKeySeq(seq), 1);
    EXPECT_EQ(keyLog.frees, 2);
    // Freeing leaves the header allocated, so it still has to be deleted, or the sequence count
    // would stay one too high.
    EXPECT_EQ(vft32DeleteKeySeq(seq), 1);
    EXPECT_EQ(vft32FreeKeySeq(nullptr), 0);
    expectNothingHeldBeyondStart();
}

} // namespace
