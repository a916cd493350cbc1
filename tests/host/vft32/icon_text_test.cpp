// The icon buttons' image lists and the dialog's time codes.
#include <gtest/gtest.h>

#include <string>

#include "host/vft32/icon_text.h"
#include "host/vft32/time_code.h"

namespace {

// A text and what it should give. Only the first `count` images are compared, so a refused text
// leaves both of them empty.
struct ParseCase {
    const char* text;
    int count;
    IconImage first, second;
};

TEST(IconText, ParsesTheTemplatesTextsAndRefusesBadOnes) {
    const ParseCase cases[] = {
        {"400,64,0,16,15;", 1, {400, 64, 0, 16, 15}, {}},
        {"400,32,0,16,15;400,48,0,16,15", 2, {400, 32, 0, 16, 15}, {400, 48, 0, 16, 15}},
        {"400,0,0,16,15;400,16,0,16,15;", 2, {400, 0, 0, 16, 15}, {400, 16, 0, 16, 15}},
        {"65535,32767,32767,32767,32767", 1, {65535, 32767, 32767, 32767, 32767}, {}},
        {"", 0, {}, {}},
        {";", 0, {}, {}},
        {"400,0,0,16,15;;", 0, {}, {}}, // an empty entry
        {"400,0,0,16", 0, {}, {}},      // four numbers
        {"400,0,0,16,15,3", 0, {}, {}}, // six
        {"400,0,0,16,", 0, {}, {}},
        {"400,-1,0,16,15", 0, {}, {}}, // no signs
        {"400, 0,0,16,15", 0, {}, {}}, // no blanks
        {"400,0,0,16,15 ", 0, {}, {}},
        {"400,0,0,0,15", 0, {}, {}},    // no width
        {"400,0,0,16,0", 0, {}, {}},    // no height
        {"0,0,0,16,15", 0, {}, {}},     // no bitmap id
        {"65536,0,0,16,15", 0, {}, {}}, // id out of range
        {"400,32768,0,16,15", 0, {}, {}},
        {"400,0,0,16,999999", 0, {}, {}},                           // too many digits
        {"400,0,0,16,4294967312", 0, {}, {}},                       // would wrap a 32-bit number
        {"400,0,0,16,15;400,16,0,16,15;400,32,0,16,15", 0, {}, {}}, // a third image
        {"400x0,0,16,15", 0, {}, {}},
        {"abc", 0, {}, {}},
    };
    for (const ParseCase& c : cases) {
        // Adds the text to each failure message, as the checks below do not name it themselves.
        SCOPED_TRACE(c.text);
        IconImage images[ICON_MAX_IMAGES] = {};
        const int count = parseIconText(c.text, images, ICON_MAX_IMAGES);
        // Fatal, because the loop below uses the count as an index limit for both arrays. A single
        // bad entry makes the count 0, even when a good one comes before it.
        ASSERT_EQ(count, c.count);
        const IconImage* expected[] = {&c.first, &c.second};
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(images[i].bitmapId, expected[i]->bitmapId);
            EXPECT_EQ(images[i].x, expected[i]->x);
            EXPECT_EQ(images[i].y, expected[i]->y);
            EXPECT_EQ(images[i].width, expected[i]->width);
            EXPECT_EQ(images[i].height, expected[i]->height);
        }
    }
}

TEST(IconText, NullTextOrNoRoomGivesNoImages) {
    IconImage images[ICON_MAX_IMAGES];
    EXPECT_EQ(parseIconText(nullptr, images, ICON_MAX_IMAGES), 0);
    EXPECT_EQ(parseIconText("400,0,0,16,15", nullptr, ICON_MAX_IMAGES), 0);
    EXPECT_EQ(parseIconText("400,0,0,16,15", images, 0), 0);
    // Two images with room for one give 0, not 1: the list is taken whole or not at all.
    EXPECT_EQ(parseIconText("400,0,0,16,15;400,16,0,16,15", images, 1), 0);
}

TEST(TimeCode, HoursMinutesSecondsAndFramesAtThirtyASecond) {
    // The hours have at least two digits and grow as needed, without wrapping at 24 or 100. The
    // largest time is 143165576 seconds and 15 frames, which is 39768 hours, 12 minutes and 56
    // seconds.
    const struct {
        uint32_t time;
        const char* text;
    } cases[] = {
        {0, "00:00:00:00"},
        {29, "00:00:00:29"},
        {30, "00:00:01:00"},
        {30 * 60 - 1, "00:00:59:29"},
        {30 * 60, "00:01:00:00"},
        {30 * 3600, "01:00:00:00"},
        {30 * 3600 * 100 + 31, "100:00:01:01"},
        {0xFFFFFFFFu, "39768:12:56:15"},
    };
    for (const auto& c : cases) {
        // The longest text, for the largest 32-bit time, has 14 characters and with its terminator
        // takes 15 of these 16 bytes.
        char text[16];
        formatTimeCode(c.time, text);
        EXPECT_EQ(std::string(text), c.text) << c.time;
    }
}

} // namespace
