/*
 * Runs the edit dialog on a three-key sequence, once ended by OK and once by Cancel, and compares
 * the host's sequence with an image taken beforehand. The script given to runEditAction makes the
 * edits and presses the button while the dialog is up; the checks on the result follow when it has
 * returned. Library counts taken around the run show whether records or key arrays were left
 * behind.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "core/abi/vft32_host.h"
#include "edit_session.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_calls.h"

namespace {

// Not zero, so reserved bytes that an edit cleared would show.
constexpr uint8_t kReserved = 0x3C;

Vft32Counts counts() {
    Vft32Counts c = {};
    vft32GetCounts(&c);
    return c;
}

// The header is a shallow copy whose keys pointer still names the host's array; keys and options
// hold the contents themselves, so they outlast a change to the sequence.
struct SeqImage {
    KeySeq header;
    std::vector<Key> keys;
    std::vector<HueOption> options;
};

SeqImage imageOf(const KeySeq& seq) {
    SeqImage image = {seq, {}, {}};
    for (int32_t i = 0; i < seq.count; ++i) {
        image.keys.push_back(seq.keys[i]);
        image.options.push_back(*seq.keys[i].option);
    }
    return image;
}

// Pointers count as bytes here: a sequence with equal values but another key array or other option
// records is different. The sizes are compared first so that memcmp never reads past the shorter
// vector.
bool sameBytes(const SeqImage& a, const SeqImage& b) {
    return std::memcmp(&a.header, &b.header, sizeof a.header) == 0 && a.keys.size() == b.keys.size() &&
           std::memcmp(a.keys.data(), b.keys.data(), a.keys.size() * sizeof(Key)) == 0 &&
           std::memcmp(a.options.data(), b.options.data(), a.options.size() * sizeof(HueOption)) == 0;
}

// The dialog edits a working copy: while it runs the context names the copy
// and the host's sequence is untouched. OK puts the copy in the host's
// header; Cancel leaves the host's sequence exactly as it was. Either way
// every option record the edit made is released again.
TEST(DialogCommit, OkCommitsTheWorkingCopyCancelDiscardsIt) {
    for (int id : {IDOK, IDCANCEL}) {
        HostSeq host(newKeySeq({{0, 200, 20}, {5, 30, 40}, {9, 50, 60}}, kReserved));
        ASSERT_NE(host.seq, nullptr);
        const SeqImage before = imageOf(*host.seq);
        // Taken once the host's sequence exists, so its own records are in both counts. Equal
        // counts after OK mean that the old keys went when the copy's came in.
        const Vft32Counts countsBefore = counts();
        KeyProc contextKeyProc = nullptr;
        KeySeq* working = nullptr;
        const EditRun run = runEditAction(host.seq, [&](DialogUnderTest& d) {
            working = d.context->request.keySeq;
            contextKeyProc = d.context->keyProc;
            EXPECT_NE(working, host.seq) << "the dialog works on a copy";
            EXPECT_NE(working->keys, host.seq->keys);
            // One edit goes through a slider and the other through a text box, so both routes to
            // the option are used.
            d.moveSlider(IDC_HUE_SLIDER, -45);
            d.setText(IDC_SAT_EDIT, "-66");
            EXPECT_TRUE(sameBytes(imageOf(*host.seq), before)) << "the host's sequence is untouched meanwhile";
            d.command(id, BN_CLICKED);
        });
        // Without this, a dialog that never ran the script would skip the checks inside it
        // unnoticed.
        ASSERT_TRUE(run.scriptRan);
        const Vft32Counts countsAfter = counts();
        EXPECT_EQ(countsAfter.optionRecords, countsBefore.optionRecords) << "id " << id;
        EXPECT_EQ(countsAfter.keyArrays, countsBefore.keyArrays) << "id " << id;
        if (id == IDOK) {
            EXPECT_EQ(run.result, 1);
            EXPECT_EQ(host.seq->count, 3);
            EXPECT_EQ(host.seq->endTime, 9u);
            // The saved pointer is only compared, not followed, since the old array may be gone by
            // now.
            EXPECT_NE(host.seq->keys, before.header.keys) << "the copy's keys";
            EXPECT_EQ(host.seq->keyProc, contextKeyProc) << "the module's key procedure";
            EXPECT_EQ(host.key(0).option->hueShift, -45);
            EXPECT_EQ(host.key(0).option->saturationShift, -66);
            for (uint8_t b : host.key(0).option->reserved)
                ASSERT_EQ(b, kReserved) << "the edits write the two shifts only";
            EXPECT_EQ(std::memcmp(host.key(1).option, &before.options[1], sizeof(HueOption)), 0);
            EXPECT_EQ(std::memcmp(host.key(2).option, &before.options[2], sizeof(HueOption)), 0);
        } else {
            EXPECT_EQ(run.result, 0);
            EXPECT_TRUE(sameBytes(imageOf(*host.seq), before)) << "Cancel leaves the host's sequence as it was";
        }
    }
}

} // namespace
