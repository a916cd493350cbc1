// The host's PreviewDlgProc on the module's dialog template, with a context
// like the one the edit action builds, the module's own key and filter
// procedures, and a stand-in for the module's dialog procedure that records
// what reaches it: the host fields, the key strip, the mover, Add, the key
// and lock buttons, Help, the play timer and the pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/abi/module_imports.h"
#include "core/abi/vft32_host.h"
#include "host/vft32/controls.h"
#include "host/vft32/time_code.h"
#include "hue_vft/dialog/resource_ids.h"
#include "preview_driver.h"

namespace {

// The expected texts come from the host's own formatter, so comparing with them shows only that a
// field and the time agree. The literal codes in the tests pin the format itself: time 30 reads
// 00:00:01:00, so 30 steps make one second.
std::string timeCode(uint32_t time) {
    char text[16];
    formatTimeCode(time, text);
    return text;
}

// The sequence is the working copy the module's edit action hands the dialog.
class PreviewDialogTest : public ThreeKeyDialogTest {
protected:
    // The base SetUp comes first because it takes the library's counts before the sequence exists;
    // made earlier, the sequence would be in `before` and deleting it in TearDown would look like
    // a change. ASSERT_NO_FATAL_FAILURE is needed because an ASSERT in the base only leaves the
    // base function.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ThreeKeyDialogTest::SetUp());
        seq = newModuleKeySeq(kThreeKeys);
        ASSERT_NE(seq, nullptr);
        context = moduleLikeContext(seq);
    }
    // Blocks until the dialog has ended. The script runs inside that call, so whatever has to be
    // read from a window must be copied out there, while `session`, `context` and `seq` outlive
    // the dialog and can be looked at afterwards.
    INT_PTR run(const DialogScript& script) { return runPreviewDialog(context, script, &session); }

    PreviewContext context = {};
};

TEST_F(PreviewDialogTest, StartPassesTheContextOnWithTheHostAreaFilled) {
    std::string keyTime, previewTime;
    HWND previewArea = nullptr;
    const INT_PTR result = run([&](DialogSession& s) {
        previewArea = s.item(IDC_PREVIEW_PICTURE);
        keyTime = s.text(IDC_SOURCE_TIME);
        previewTime = s.text(IDC_PREVIEW_TIME);
        s.end(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_FALSE(session.passed.empty());
    const PassedMessage& first = session.passed.front();
    EXPECT_EQ(first.message, static_cast<UINT>(WM_INITDIALOG)); // nothing before it
    EXPECT_EQ(first.lParam, reinterpret_cast<LPARAM>(&context));
    EXPECT_NE(first.previewWindow, nullptr);
    EXPECT_EQ(first.previewWindow, previewArea);
    EXPECT_NE(first.jobOption, nullptr);
    EXPECT_NE(first.jobRowTables, nullptr); // begun with the filter for the picture's height
    EXPECT_GT(first.jobWidth, 0);
    EXPECT_GT(first.jobHeight, 0);
    EXPECT_EQ(first.previewTime, 0u);
    EXPECT_EQ(first.currentKey, &seq->keys[0]);
    EXPECT_EQ(keyTime, "00:00:00:00");
    EXPECT_EQ(previewTime, "00:00:00:00");
    // Ended at the dialog's end; the working sequence is as it was.
    EXPECT_EQ(context.previewJob.rowTables, nullptr);
    EXPECT_EQ(seq->count, 3);
}

TEST_F(PreviewDialogTest, CancelEndsWithTwo) {
    EXPECT_EQ(run([](DialogSession& s) { s.end(IDCANCEL); }), IDCANCEL);
}

TEST_F(PreviewDialogTest, TrackbarMessageFindsTheHostFieldsFilled) {
    size_t mark = 0;
    HWND slider = nullptr;
    run([&](DialogSession& s) {
        mark = s.passed.size();
        slider = s.item(IDC_HUE_SLIDER);
        // A trackbar answers an arrow key by sending its parent WM_HSCROLL with its own handle in
        // lParam, which is what the lParam check relies on.
        s.keyDown(IDC_HUE_SLIDER, VK_RIGHT);
        s.end(IDOK);
    });
    const auto scrolls = session.since(mark, WM_HSCROLL);
    ASSERT_FALSE(scrolls.empty());
    const PassedMessage& scroll = scrolls.front();
    EXPECT_EQ(scroll.lParam, reinterpret_cast<LPARAM>(slider));
    EXPECT_NE(scroll.previewWindow, nullptr);
    EXPECT_NE(scroll.jobOption, nullptr);
    EXPECT_NE(scroll.jobRowTables, nullptr);
    EXPECT_EQ(scroll.previewTime, 0u);
    EXPECT_EQ(scroll.currentKey, &seq->keys[0]);
}

TEST_F(PreviewDialogTest, MoverSetsThePreviewTimeBeforeItsScrollMessageGoesOn) {
    struct Seen {
        size_t mark;
        uint32_t time;
        std::string code;
        COLORREF pixel;
    };
    std::vector<Seen> seen;
    HWND mover = nullptr, previewArea = nullptr;
    run([&](DialogSession& s) {
        mover = s.item(IDC_POSITION_MOVER);
        previewArea = s.item(IDC_PREVIEW_PICTURE);
        RECT area;
        GetClientRect(previewArea, &area);
        for (int x : {s.moverRight(), 0, s.moverRight() / 2}) {
            const size_t mark = s.passed.size();
            s.click(IDC_POSITION_MOVER, x, 5);
            seen.push_back({mark, s.context->previewTime, s.text(IDC_PREVIEW_TIME),
                            s.pixel(IDC_PREVIEW_PICTURE, area.right / 2, area.bottom / 3)});
        }
        s.end(IDOK);
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].time, 30u);
    EXPECT_EQ(seen[0].code, "00:00:01:00");
    EXPECT_EQ(seen[1].time, 0u);
    EXPECT_EQ(seen[1].code, "00:00:00:00");
    EXPECT_GT(seen[2].time, 0u);
    EXPECT_LT(seen[2].time, 30u);
    EXPECT_EQ(seen[2].code, timeCode(seen[2].time));
    // The preview was rendered anew: hue 10 at the end, -10 at the start.
    EXPECT_NE(seen[0].pixel, seen[1].pixel);
    // The first scroll message of every click came with the new time already set.
    for (const Seen& click : seen) {
        SCOPED_TRACE(click.time);
        // since() runs on to the end of the recording, so the list for an early click also holds
        // the scroll messages of later ones. That is why only the front one is checked, and
        // messages from other controls are sorted out by the handle in lParam.
        std::vector<PassedMessage> fromMover;
        for (const PassedMessage& m : session.since(click.mark, WM_HSCROLL))
            if (m.lParam == reinterpret_cast<LPARAM>(mover))
                fromMover.push_back(m);
        ASSERT_FALSE(fromMover.empty());
        EXPECT_EQ(fromMover.front().previewTime, click.time);
        EXPECT_EQ(fromMover.front().previewWindow, previewArea);
        EXPECT_NE(fromMover.front().jobRowTables, nullptr);
    }
}

TEST_F(PreviewDialogTest, KeyStripMakesTheClickedKeyCurrentAndTellsTheDialog) {
    std::string keyTimeOnKey, keyTimeAway;
    size_t mark = 0;
    run([&](DialogSession& s) {
        mark = s.passed.size();
        s.click(IDC_KEY_STRIP, s.keyX(2), 8);
        keyTimeOnKey = s.text(IDC_SOURCE_TIME);
        s.click(IDC_KEY_STRIP, (s.keyX(0) + s.keyX(1)) / 2, 8);
        keyTimeAway = s.text(IDC_SOURCE_TIME);
        s.end(IDOK);
    });
    const auto picks = session.commandsSince(mark, IDC_KEY_STRIP);
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0].selection.keyIndex, 2);
    EXPECT_EQ(picks[0].selection.option, seq->keys[2].option);
    EXPECT_EQ(picks[0].currentKey, &seq->keys[2]);
    EXPECT_EQ(picks[0].previewTime, 30u);
    EXPECT_EQ(keyTimeOnKey, "00:00:01:00");
    // Away from every key: none is current; the record names the options at that time.
    EXPECT_EQ(picks[1].selection.keyIndex, -1);
    // The pointers are compared, not the values: off the keys the record refers to the very
    // options the preview job renders with.
    EXPECT_EQ(picks[1].selection.option, context.previewJob.option);
    EXPECT_EQ(picks[1].currentKey, &seq->keys[2]); // still a key of the sequence
    EXPECT_GT(picks[1].previewTime, 0u);
    EXPECT_LT(picks[1].previewTime, 15u);
    EXPECT_EQ(picks[1].selection.pickedTime, picks[1].previewTime);
    EXPECT_EQ(keyTimeAway, "--:--:--:--");
}

TEST_F(PreviewDialogTest, AddInsertsAKeyAtThePreviewTimeWithTheOptionsInForce) {
    uint32_t addedAt = 0;
    Vft32Counts whileOpen = {};
    int32_t countAfterSecondAdd = 0, countAtExistingKey = 0;
    size_t mark = 0, markAgain = 0;
    run([&](DialogSession& s) {
        // A quarter of the way along 30 is near time 7, between the keys at 0 and 15, so there is
        // room for a new key. The exact time depends on the control's width and is read back for
        // the checks.
        s.click(IDC_POSITION_MOVER, s.moverRight() / 4, 5);
        addedAt = s.context->previewTime;
        mark = s.passed.size();
        s.clickButton(IDC_ADD_KEY);
        vft32GetCounts(&whileOpen);
        markAgain = s.passed.size();
        s.clickButton(IDC_ADD_KEY); // a key is there now
        countAfterSecondAdd = s.workSeq().count;
        s.click(IDC_POSITION_MOVER, s.moverRight(), 5); // the end key's time
        s.clickButton(IDC_ADD_KEY);
        countAtExistingKey = s.workSeq().count;
        s.end(IDOK);
    });
    ASSERT_GT(addedAt, 0u);
    ASSERT_LT(addedAt, 15u);
    ASSERT_EQ(seq->count, 4);
    const uint32_t times[] = {0, addedAt, 15, 30};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(seq->keys[i].time, times[i]);
    EXPECT_EQ(seq->endTime, 30u);
    // The options in force there, as the module's key procedure interpolates them.
    HueOption expected = {};
    // The key procedure takes the address of a pointer to the target, hence the extra variable.
    // The two neighbours are rebuilt with the values of the keys at 0 and 15, and the procedure's
    // own result is the measure because `addedAt` is not known beforehand.
    HueOption* target = &expected;
    HueOption first = {}, second = {};
    first.hueShift = first.saturationShift = -10;
    const Key fromKey = {0, &first}, toKey = {15, &second};
    moduleFilmProcs().keyProc(KEY_INTERPOLATE, addedAt, &target, &fromKey, &toKey);
    EXPECT_EQ(seq->keys[1].option->hueShift, expected.hueShift);
    EXPECT_EQ(seq->keys[1].option->saturationShift, expected.saturationShift);
    // Its record was made through the key procedure, and the library tracks it.
    EXPECT_EQ(whileOpen.optionRecords, before.optionRecords + 4);
    // Three keys from the fixture and the added one make the 4 records. The arrays go up by one
    // only: if the insertion needs a larger array, the old one must be released, or this would be
    // 2.
    EXPECT_EQ(whileOpen.keyArrays, before.keyArrays + 1);
    // The new key became current and the dialog heard of it.
    const auto picks = session.commandsSince(mark, IDC_KEY_STRIP);
    ASSERT_GE(picks.size(), 1u);
    EXPECT_EQ(picks[0].selection.keyIndex, 1);
    EXPECT_EQ(picks[0].selection.option, seq->keys[1].option);
    EXPECT_EQ(picks[0].currentKey, &seq->keys[1]);
    // Adding where a key is changes nothing.
    EXPECT_EQ(countAfterSecondAdd, 4);
    EXPECT_EQ(countAtExistingKey, 4);
    // This span covers the second Add, the move to the end and the third Add, so none of them may
    // announce a key.
    EXPECT_EQ(session.commandsSince(markAgain, IDC_KEY_STRIP).size(), 0u);
}

TEST_F(PreviewDialogTest, KeyButtonMakesTheKeyInForceCurrent) {
    size_t mark = 0;
    run([&](DialogSession& s) {
        s.click(IDC_POSITION_MOVER, s.moverRight() * 3 / 4, 5); // between the keys at 15 and 30
        mark = s.passed.size();
        s.clickButton(IDC_KEY_BUTTON);
        s.end(IDOK);
    });
    const auto picks = session.commandsSince(mark, IDC_KEY_STRIP);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].selection.keyIndex, 1);
    EXPECT_EQ(picks[0].currentKey, &seq->keys[1]);
    // Three quarters along is near 22; picking the key in force takes the preview back to that
    // key's own time, 15, rather than on to 30.
    EXPECT_EQ(picks[0].previewTime, 15u);
}

TEST_F(PreviewDialogTest, LockKeepsTheKeysAndTheCurrentKey) {
    bool addEnabled = true, addEnabledAgain = false;
    uint32_t timeAfterClick = 0;
    Key* currentAfterClick = nullptr;
    size_t mark = 0, markUnlocked = 0;
    run([&](DialogSession& s) {
        s.clickButton(IDC_LOCK);
        addEnabled = IsWindowEnabled(s.item(IDC_ADD_KEY)) != FALSE;
        mark = s.passed.size();
        s.click(IDC_KEY_STRIP, s.keyX(2), 8);
        timeAfterClick = s.context->previewTime;
        currentAfterClick = s.context->currentKey;
        // The lock is still on. The mover goes to a time without a key, where an unlocked Add
        // would insert one, so a count of 3 at the end shows that the lock held.
        s.click(IDC_POSITION_MOVER, s.moverRight() / 4, 5);
        s.clickButton(IDC_ADD_KEY);
        s.clickButton(IDC_LOCK);
        addEnabledAgain = IsWindowEnabled(s.item(IDC_ADD_KEY)) != FALSE;
        markUnlocked = s.passed.size();
        s.click(IDC_KEY_STRIP, s.keyX(2), 8);
        s.end(IDOK);
    });
    EXPECT_FALSE(addEnabled);
    EXPECT_EQ(timeAfterClick, 30u); // the strip still moves the preview
    EXPECT_EQ(currentAfterClick, &seq->keys[0]);
    EXPECT_EQ(session.commandsSince(mark, IDC_KEY_STRIP).size(), 1u); // only after unlocking
    EXPECT_EQ(seq->count, 3);
    EXPECT_TRUE(addEnabledAgain);
    // The same single command as above: the first count runs from the locked click to the end and
    // this one from the unlocking, so both being 1 places it after the unlocking.
    EXPECT_EQ(session.commandsSince(markUnlocked, IDC_KEY_STRIP).size(), 1u);
}

TEST_F(PreviewDialogTest, HelpComesWithTheHelpFileText) {
    size_t mark = 0;
    run([&](DialogSession& s) {
        mark = s.passed.size();
        s.clickButton(IDC_HELP_BUTTON);
        s.end(IDOK);
    });
    const auto helps = session.commandsSince(mark, IDC_HELP_BUTTON);
    ASSERT_EQ(helps.size(), 1u);
    // A button's WM_COMMAND normally carries the window handle in lParam. Here lParam is read as
    // text instead, and only after the dialog has closed, so the string must outlive the dialog.
    EXPECT_EQ(HIWORD(helps[0].wParam), BN_CLICKED);
    // String 4, "VFILTER.HLP >d", as WinHelp takes a file and a window.
    EXPECT_STREQ(reinterpret_cast<const char*>(helps[0].lParam), "VFILTER.HLP>d");
}

TEST_F(PreviewDialogTest, PlayMovesThePreviewTimeWrapsAndStopsWithTheTimer) {
    bool bothDown = false, bothUp = false, advanced = false, wrapped = false, resumed = false;
    bool stayedWhileClosed = false, stayedWhenStopped = false, stayedWithoutPlay = false;
    std::string code;
    uint32_t codeTime = 0;
    int32_t otherContext = -1;
    run([&](DialogSession& s) {
        // The script itself runs inside a timer callback, so the dialog's loop stands still
        // meanwhile and playback goes on only while pump or pumpUntil dispatches messages. The
        // reference lets the conditions read the live value.
        uint32_t& time = s.context->previewTime;
        s.clickButton(IDC_PLAY_PREVIEW);
        bothDown = SendMessageA(s.item(IDC_PLAY_PREVIEW), BM_GETCHECK, 0, 0) == BST_CHECKED &&
                   SendMessageA(s.item(IDC_PLAY_SOURCE), BM_GETCHECK, 0, 0) == BST_CHECKED;
        advanced = s.pumpUntil([&] { return time >= 3; }, 5000);
        // No message is pumped between these two reads, so no tick can come between them and the
        // text must belong to this time.
        codeTime = time;
        code = s.text(IDC_PREVIEW_TIME);
        // Starting from the end, 30, playback can reach a time below 10 only by wrapping round to
        // the start.
        s.click(IDC_POSITION_MOVER, s.moverRight(), 5);
        wrapped = s.pumpUntil([&] { return time < 10; }, 5000);

        EXPECT_EQ(vft32CloseTimer(), 1);
        uint32_t held = time;
        // The pump matters although nothing should happen: without it no timer message would be
        // dispatched, and a timer still running would go unnoticed.
        s.pump(300);
        stayedWhileClosed = time == held;
        EXPECT_EQ(vft32OpenTimer(s.context), 1);
        resumed = s.pumpUntil([&] { return time != held; }, 5000);

        s.clickButton(IDC_PLAY_SOURCE); // either button stops the one playback
        bothUp = SendMessageA(s.item(IDC_PLAY_PREVIEW), BM_GETCHECK, 0, 0) == BST_UNCHECKED &&
                 SendMessageA(s.item(IDC_PLAY_SOURCE), BM_GETCHECK, 0, 0) == BST_UNCHECKED;
        held = time;
        s.pump(300);
        stayedWhenStopped = time == held;
        // Reopening does not start a playback that is not wanted.
        vft32CloseTimer();
        vft32OpenTimer(s.context);
        s.pump(300);
        stayedWithoutPlay = time == held;
        // The timer belongs to the open dialog's context; another context is turned down with 0
        // even while a dialog is open.
        PreviewContext stranger = {};
        otherContext = vft32OpenTimer(&stranger);
        s.end(IDOK);
    });
    EXPECT_TRUE(bothDown);
    EXPECT_TRUE(advanced);
    EXPECT_EQ(code, timeCode(codeTime));
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(stayedWhileClosed);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(bothUp);
    EXPECT_TRUE(stayedWhenStopped);
    EXPECT_TRUE(stayedWithoutPlay);
    EXPECT_EQ(otherContext, 0);
    // No dialog is open any more.
    EXPECT_EQ(vft32CloseTimer(), 0);
    EXPECT_EQ(vft32OpenTimer(&context), 0);
}

bool isRed(COLORREF c) {
    return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60;
}
bool isGreen(COLORREF c) {
    return GetGValue(c) > 200 && GetRValue(c) < 60 && GetBValue(c) < 60;
}

TEST_F(PreviewDialogTest, PaintsTheHostsPictureAndItsPreview) {
    BITMAPINFOHEADER format = {};
    format.biSize = sizeof format;
    format.biWidth = 16;
    format.biHeight = -4; // top-down, wider than the areas
    format.biPlanes = 1;
    format.biBitCount = 24;
    // Each row is 16 pixels of 3 bytes, 48 in all and already a multiple of 4, so the DIB rows
    // need no padding; 4 rows make 192 bytes.
    std::vector<uint8_t> red(48 * 4);
    for (size_t i = 0; i < red.size(); i += 3)
        red[i + 2] = 255;
    ASSERT_EQ(vft32SetPreviewPicture(&format, red.data()), 1);
    BITMAPINFOHEADER refused = format;
    refused.biBitCount = 32;
    ASSERT_EQ(vft32SetPreviewPicture(&refused, red.data()), 0); // keeps the red one
    // Changed before the dialog opens, on the key in force at time 0, where the preview starts.
    // Pure red has hue 0, so a shift of 120 gives pure green; the fixture's saturation of -10 is
    // set to 0 so that it cannot dull the colour.
    seq->keys[0].option->hueShift = 120;                        // red turns green
    seq->keys[0].option->saturationShift = 0;
    COLORREF source = 0, preview = 0, corner = 0;
    run([&](DialogSession& s) {
        RECT area;
        GetClientRect(s.item(IDC_SOURCE_PICTURE), &area);
        source = s.pixel(IDC_SOURCE_PICTURE, area.right / 2, area.bottom / 2);
        preview = s.pixel(IDC_PREVIEW_PICTURE, area.right / 2, area.bottom / 2);
        corner = s.pixel(IDC_PREVIEW_PICTURE, 0, 0); // above the picture, which keeps its proportions
        s.end(IDOK);
    });
    // The picture is set for the library and not for one dialog, so it is withdrawn before the
    // checks and another test does not start with it.
    vft32SetPreviewPicture(nullptr, nullptr);
    EXPECT_TRUE(isRed(source)) << std::hex << source;
    EXPECT_TRUE(isGreen(preview)) << std::hex << preview;
    EXPECT_EQ(corner, RGB(0, 0, 0));
}

TEST(PreviewPicture, RefusesWhatIsNotA24BitPicture) {
    BITMAPINFOHEADER format = {};
    format.biSize = sizeof format;
    format.biWidth = 4;
    format.biHeight = 4;
    format.biPlanes = 1;
    format.biBitCount = 24;
    // 64 bytes: more than the 4 rows of 12 that the good format needs, and enough for 4 by 4
    // pixels of 32 bits as well.
    std::vector<uint8_t> bits(4 * 16, 7);
    BITMAPINFOHEADER bad = format;
    bad.biBitCount = 32;
    EXPECT_EQ(vft32SetPreviewPicture(&bad, bits.data()), 0);
    // Each header starts again from the good format, so exactly one field is wrong at a time.
    bad = format;
    bad.biWidth = 0;
    EXPECT_EQ(vft32SetPreviewPicture(&bad, bits.data()), 0);
    bad = format;
    // 20000 rows of 12 bytes would be 240000, far beyond `bits`, so this has to be refused from
    // the header alone, before a pixel is read.
    bad.biHeight = 20000;
    EXPECT_EQ(vft32SetPreviewPicture(&bad, bits.data()), 0);
    bad = format;
    bad.biCompression = BI_RLE8;
    EXPECT_EQ(vft32SetPreviewPicture(&bad, bits.data()), 0);
    EXPECT_EQ(vft32SetPreviewPicture(&format, nullptr), 0);
}

TEST_F(PreviewDialogTest, IconButtonsDrawTheirImagesFromTheDialogsBitmap) {
    COLORREF play = 0, lock = 0;
    bool toggled = false, pushStaysUp = false;
    run([&](DialogSession& s) {
        RECT button;
        GetClientRect(s.item(IDC_PLAY_PREVIEW), &button);
        // Where a 16 by 15 image starts when it is centred: in a client area of 21 by 21, at 2 and
        // 3. The offsets added below are then positions within the image.
        const int left = (button.right - 16) / 2, top = (button.bottom - 15) / 2;
        play = s.pixel(IDC_PLAY_PREVIEW, left + 8, top + 7); // inside the black triangle
        lock = s.pixel(IDC_LOCK, left + 4, top + 7);         // the padlock's yellow body
        s.clickButton(IDC_LOCK);
        toggled = SendMessageA(s.item(IDC_LOCK), BM_GETCHECK, 0, 0) == BST_CHECKED;
        s.clickButton(IDC_KEY_BUTTON);
        pushStaysUp = SendMessageA(s.item(IDC_KEY_BUTTON), BM_GETCHECK, 0, 0) == BST_UNCHECKED;
        s.end(IDOK);
    });
    EXPECT_EQ(play, RGB(0, 0, 0));
    EXPECT_EQ(lock, RGB(255, 255, 0));
    EXPECT_TRUE(toggled);
    EXPECT_TRUE(pushStaysUp);
}

TEST(IconButton, BadTextsGiveAButtonWithoutImages) {
    ASSERT_EQ(vft32RegisterDialogClasses(), 1); // as a host does before it makes the buttons
    WNDCLASSA parentClass = {};
    // DefWindowProcA is enough, as the parent is there only because a child window needs one. It
    // is visible because a child of a hidden window is not painted, and UpdateWindow below would
    // then do nothing.
    parentClass.lpfnWndProc = DefWindowProcA;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    parentClass.lpszClassName = "IconButtonParent";
    RegisterClassA(&parentClass);
    HWND parent = CreateWindowExA(0, "IconButtonParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr, parentClass.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    // The test program has no bitmap 400, and the rest are malformed.
    for (const char* text : {"400,0,0,16,15;400,16,0,16,15", "garbage", "", "400,70,0,16,15", ";;;;"}) {
        HWND button = CreateWindowExA(0, ICON_BUTTON_CLASS, text, WS_CHILD | WS_VISIBLE, 0, 0, 21, 21, parent,
                                      reinterpret_cast<HMENU>(7), parentClass.hInstance, nullptr);
        ASSERT_NE(button, nullptr) << text;
        UpdateWindow(button);
        SendMessageA(button, BM_CLICK, 0, 0);
        // Without its images it is a push button.
        EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_UNCHECKED) << text;
        DestroyWindow(button);
    }
    DestroyWindow(parent);
}

} // namespace
