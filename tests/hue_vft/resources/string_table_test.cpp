/*
 * Compares the module's string table with a fixed list, as UTF-16 text, as code page 950 bytes and
 * as raw blocks. The load tests go from the list to the module; the block walk goes from the
 * module back to the list's ids, so it catches an extra string as well as a missing one. The ANSI
 * loads depend on the process code page, which has a test of its own. A last test limits the
 * resource types the module may carry.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "filter_module.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_resources.h"

namespace {

// The two lengths differ because code page 950 gives each Chinese character two bytes and each
// ASCII one a single byte: IDS_FILTER_MENU_NAME has 6 of the first and 4 of the second, so 10
// units and 16 bytes.
struct ExpectedString {
    UINT id;
    const wchar_t* text;
    int units;      // UTF-16 units
    int bytes;      // in code page 950
    int loadedInto; // the smallest buffer the module loads it into, 0 if never loaded
};

const ExpectedString kStrings[] = {
    {IDS_OUT_OF_MEMORY, L"記憶體不足。請關閉其它程式釋放系統資源後，再試一次。", 26, 52, 128},
    {IDS_PICTURE_TOO_LARGE, L"圖片過大。", 5, 10, 0},
    {IDS_HELP_FILE, L"VFILTER.HLP >d", 14, 14, 0},
    {IDS_FILTER_IDENT, L"Korvo kvHU", 10, 10, 16}, // copied into the descriptor's 16-byte field
    {IDS_FILTER_NAME, L"色相和飽和度&", 7, 13, 64},
    {IDS_GROUP_NAME, L"暗房", 2, 4, 64},
    {IDS_HUE_RANGE, L"色相改變必須在 -180 和 180 度之間。", 23, 35, 64},
    {IDS_SAT_RANGE, L"飽和度改變必須在 -100 和 100 之間。", 23, 35, 64},
    {IDS_FILTER_MENU_NAME, L"色相和飽和度(&U)", 10, 16, 64},
    {IDS_GROUP_MENU_NAME, L"暗房&D", 4, 6, 64},
};

TEST(StringTable, AnsiCodePageIs950) {
    EXPECT_EQ(GetACP(), 950u) << "the runner must give the code page the texts are written for";
}

TEST(StringTable, WideTextsExactly) {
    const HMODULE module = hueModule().module;
    for (const ExpectedString& s : kStrings) {
        SCOPED_TRACE(testing::Message() << "string " << s.id);
        // Checks the literal before the module, so a source file read in the wrong encoding shows
        // up here and not as a fault of the string table.
        ASSERT_EQ(int(wcslen(s.text)), s.units) << "the expected text itself";
        // With no buffer the loader hands out the stored text and its length.
        const wchar_t* stored = nullptr;
        const int length = LoadStringW(module, s.id, reinterpret_cast<LPWSTR>(&stored), 0);
        EXPECT_EQ(length, s.units);
        ASSERT_NE(stored, nullptr);
        // Strings in a table block are counted, not zero-terminated, so the length must bound the
        // copy.
        EXPECT_EQ(std::wstring(stored, length), s.text);

        wchar_t buffer[128];
        // The longest text has 26 units, so a buffer of 128 cuts nothing and the returned length
        // is the full one.
        EXPECT_EQ(LoadStringW(module, s.id, buffer, int(std::size(buffer))), s.units);
        EXPECT_EQ(std::wstring(buffer), s.text);
    }
}

TEST(StringTable, AnsiTextsInCodePage950) {
    const HMODULE module = hueModule().module;
    for (const ExpectedString& s : kStrings) {
        SCOPED_TRACE(testing::Message() << "string " << s.id);
        const std::string expected = bytesInCodePage(s.text, 950);
        ASSERT_EQ(int(expected.size()), s.bytes) << "the expected text itself";
        char buffer[256];
        // The filler is not zero, so a missing terminator cannot be hidden by a buffer that
        // happened to hold zeros.
        std::memset(buffer, 0x5A, sizeof buffer);
        EXPECT_EQ(LoadStringA(module, s.id, buffer, int(sizeof buffer)), s.bytes);
        EXPECT_EQ(std::string(buffer), expected);
        // Whole, with its terminating zero, in every buffer the module loads it into.
        if (s.loadedInto != 0) {
            // Strictly less, to leave a byte for the terminator: 10 bytes fit into 16 with room to
            // spare, but 16 would not.
            EXPECT_LT(s.bytes, s.loadedInto);
            char fitted[128];
            std::memset(fitted, 0x5A, sizeof fitted);
            EXPECT_EQ(LoadStringA(module, s.id, fitted, s.loadedInto), s.bytes);
            EXPECT_EQ(std::string(fitted), expected);
        }
    }
}

// The table holds exactly the ten strings: every block of sixteen, parsed
// from the module, has texts only where one is expected.
TEST(StringTable, NoOtherStrings) {
    std::set<UINT> expectedIds;
    for (const ExpectedString& s : kStrings)
        expectedIds.insert(s.id);

    std::set<UINT> found;
    for (const ResourceName& block : moduleResourceNames(kStringType)) {
        ASSERT_TRUE(block.isNumber) << "string block named " << describe(block);
        EXPECT_EQ(moduleResourceLanguages(kStringType, block.number), std::vector<WORD>{kResourceLanguage})
            << "languages of block " << block.number;
        const ResourceBytes bytes = moduleResource(kStringType, block.number);
        ASSERT_NE(bytes.data, nullptr) << "block " << block.number << " in language 0x0404";
        size_t at = 0;
        // A block is sixteen length-prefixed strings in a row, where an unused slot is just a zero
        // length. A text of 5 units therefore moves `at` on by 12 bytes.
        for (UINT slot = 0; slot < 16; ++slot) {
            ASSERT_LE(at + 2, bytes.size) << "block " << block.number << " ends early";
            const uint16_t units = uint16_t(bytes.data[at] | bytes.data[at + 1] << 8);
            at += 2 + 2 * size_t(units);
            // Blocks are numbered from 1, so slot 2 of block 3 is string (3 - 1) * 16 + 2 = 34.
            if (units != 0)
                found.insert((block.number - 1) * 16 + slot);
        }
        EXPECT_LE(at, bytes.size) << "block " << block.number;
        // Leaves room for padding to a four-byte boundary and no more. If `at` had passed the end,
        // the unsigned difference would wrap to a huge value and fail here too.
        EXPECT_LT(bytes.size - at, 4u) << "bytes after the sixteenth string of block " << block.number;
    }
    EXPECT_EQ(found, expectedIds);
}

TEST(ModuleResources, OnlyDialogStringsAndBitmap) {
    std::set<WORD> types;
    for (const ResourceName& type : moduleResourceTypes()) {
        EXPECT_TRUE(type.isNumber) << "resource type " << describe(type);
        // A type named by text adds its default number 0, which is not among the expected types,
        // so the comparison below fails too.
        types.insert(type.number);
    }
    const std::set<WORD> expected = {kBitmapType, kDialogType, kStringType};
    EXPECT_EQ(types, expected);
}

} // namespace
