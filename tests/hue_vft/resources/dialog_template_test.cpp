/*
 * Checks the dialog template stored in the module without creating a window. settingsDialog()
 * fetches the resource and parses it with parseDialogTemplate; all tests but the first, which
 * looks at the resource's name and language, begin with it. Some then compare header and items
 * with fixed values, kItems above all, while others check rules between items: tab order,
 * mnemonics and the images named by the icon buttons. A failed fetch or parse is recorded and
 * leaves an empty or partly filled dialog, so tests check sizes before they index.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "hue_vft/dialog/resource_ids.h"
#include "module_resources.h"

namespace {

constexpr uint16_t kNoId = 0xFFFF; // the template's id of an item without one

struct ExpectedItem {
    uint16_t id;
    const wchar_t* windowClass;
    const wchar_t* text;
    // The upper half holds window styles such as WS_TABSTOP, 0x00010000; the lower half belongs to
    // the control's class. 0x50030001 is therefore a tab stop and 0x50020004 is not.
    uint32_t style;
    int16_t x, y, cx, cy;
};

// Dialog 100 item by item, in template order, which is also the tab order.
const ExpectedItem kItems[] = {
    {kNoId, L"BUTTON", L"原圖", 0x50020007, 6, 6, 99, 118},
    {220, L"STATIC", L"", 0x50000000, 14, 18, 80, 60},
    {230, L"QuenFramer40", L"", 0x50000000, 13, 82, 84, 25},
    {288, L"STATIC", L"00:00:00:00", 0x50000000, 9, 112, 44, 10},
    {294, L"KR32IconBtn", L"400,64,0,16,15;", 0x50000000, 55, 109, 14, 13},
    {293, L"KR32IconBtn", L"400,32,0,16,15;400,48,0,16,15", 0x50020004, 69, 109, 14, 13},
    {291, L"KR32IconBtn", L"400,0,0,16,15;400,16,0,16,15", 0x50020004, 83, 109, 14, 13},
    {kNoId, L"BUTTON", L"預覽", 0x50020007, 111, 6, 99, 105},
    {221, L"STATIC", L"", 0x50000000, 119, 18, 80, 60},
    {231, L"QuenMover40", L"", 0x50000000, 119, 82, 82, 12},
    {289, L"STATIC", L"00:00:00:00", 0x50000000, 119, 99, 45, 10},
    {292, L"KR32IconBtn", L"400,0,0,16,15;400,16,0,16,15", 0x50020004, 188, 96, 14, 13},
    {280, L"STATIC", L"色相(&U): (-180..180) 度", 0x50020000, 6, 132, 97, 8},
    {260, L"msctls_trackbar32", L"-180,180,11", 0x50030001, 100, 130, 74, 12},
    {210, L"EDIT", L"", 0x50830000, 180, 130, 30, 12},
    {270, L"msctls_updown32", L"", 0x500200A6, 210, 129, 12, 12},
    {281, L"STATIC", L"飽和度(&S): (-100..100)", 0x50020000, 6, 150, 97, 8},
    {261, L"msctls_trackbar32", L"-100,100,11", 0x50030001, 100, 148, 74, 12},
    {211, L"EDIT", L"", 0x50830000, 180, 148, 30, 12},
    {271, L"msctls_updown32", L"", 0x500200A6, 210, 147, 12, 12},
    {IDOK, L"BUTTON", L"確定", 0x50030001, 216, 6, 50, 14},
    {IDCANCEL, L"BUTTON", L"取消", 0x50030000, 216, 23, 50, 14},
    {300, L"BUTTON", L"新增(&A)...", 0x50030000, 216, 40, 50, 14},
    {295, L"BUTTON", L"說明(&H)", 0x50030000, 216, 60, 50, 14},
};

// The dialog manager finds a predefined class by its name in any case.
bool namesClassInAnyCase(const std::wstring& name, const wchar_t* windowClass) {
    // The -1 says that windowClass ends with a zero, and TRUE ignores case. The ordinal comparison
    // does not depend on the user's locale.
    return CompareStringOrdinal(name.c_str(), int(name.size()), windowClass, -1, TRUE) == CSTR_EQUAL;
}

DialogTemplate settingsDialog() {
    DialogTemplate dialog;
    const ResourceBytes bytes = moduleResource(kDialogType, IDD_HUE_SETTINGS);
    if (bytes.data == nullptr) {
        // ADD_FAILURE rather than an ASSERT, because a fatal assertion cannot be used in a
        // function that returns a value.
        ADD_FAILURE() << "no dialog " << IDD_HUE_SETTINGS << " in language 0x0404";
        return dialog;
    }
    std::string error;
    if (!parseDialogTemplate(bytes.data, bytes.size, dialog, error))
        ADD_FAILURE() << "dialog " << IDD_HUE_SETTINGS << ": " << error;
    // Nothing but padding to the next DWORD after the last item.
    EXPECT_LE(dialog.end, bytes.size);
    EXPECT_LT(bytes.size - dialog.end, 4u) << "bytes after the last item";
    return dialog;
}

TEST(SettingsDialog, IsTheOnlyDialogAndOnlyInTraditionalChinese) {
    const std::vector<ResourceName> names = moduleResourceNames(kDialogType);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].isNumber);
    EXPECT_EQ(names[0].number, IDD_HUE_SETTINGS);
    // Comparing the whole list demands exactly one language: a second translation would fail here
    // even with the first one intact.
    EXPECT_EQ(moduleResourceLanguages(kDialogType, IDD_HUE_SETTINGS), std::vector<WORD>{kResourceLanguage});
}

TEST(SettingsDialog, HeaderInTheStandardFormat) {
    const DialogTemplate dialog = settingsDialog();
    // The low byte 0xC0 contains 0x40, DS_SETFONT, which is why a point size and a typeface follow
    // the caption and are checked below.
    EXPECT_EQ(dialog.style, 0x80C800C0u) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, 36);
    EXPECT_EQ(dialog.y, 20);
    EXPECT_EQ(dialog.cx, 272);
    EXPECT_EQ(dialog.cy, 166);
    // An empty field is neither an ordinal nor a text, so both have to be ruled out.
    EXPECT_FALSE(dialog.menu.isOrdinal || !dialog.menu.text.empty()) << "a menu";
    EXPECT_FALSE(dialog.windowClass.isOrdinal || !dialog.windowClass.text.empty()) << "a window class";
    EXPECT_EQ(dialog.caption, L"色相和飽和度");
    EXPECT_EQ(dialog.pointSize, 9);
    EXPECT_EQ(dialog.typeface, L"新細明體");
    EXPECT_EQ(dialog.items.size(), std::size(kItems));
}

TEST(SettingsDialog, ItemsInTemplateOrder) {
    const DialogTemplate dialog = settingsDialog();
    // Fatal, because the loop below indexes dialog.items by the positions of kItems.
    ASSERT_EQ(dialog.items.size(), std::size(kItems));
    for (size_t i = 0; i < std::size(kItems); ++i) {
        const ExpectedItem& want = kItems[i];
        const DialogItem& item = dialog.items[i];
        SCOPED_TRACE(testing::Message() << "item " << i << ", id " << want.id);
        EXPECT_EQ(item.offset % 4, 0u) << "items start on a DWORD";
        EXPECT_EQ(item.id, want.id);
        // The host's controls read the class names exactly as written.
        EXPECT_EQ(className(item.windowClass), want.windowClass);
        EXPECT_FALSE(item.text.isOrdinal) << "text given as an ordinal";
        EXPECT_EQ(item.text.text, want.text);
        EXPECT_EQ(item.style, want.style) << std::hex << item.style << " instead of " << want.style;
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.x, want.x);
        EXPECT_EQ(item.y, want.y);
        EXPECT_EQ(item.cx, want.cx);
        EXPECT_EQ(item.cy, want.cy);
        EXPECT_EQ(item.creationDataSize, 0);
    }
}

// The predefined classes stand in the template as the ordinals the dialog manager knows.
TEST(SettingsDialog, PredefinedClassesAsOrdinals) {
    const DialogTemplate dialog = settingsDialog();
    for (const DialogItem& item : dialog.items) {
        const std::wstring name = className(item.windowClass);
        // className gives "BUTTON" for the ordinal as well as for a class spelled out that way, so
        // the name alone cannot tell them apart; isOrdinal does. Ignoring case also catches a
        // spelled-out "Button".
        if (namesClassInAnyCase(name, L"BUTTON") || namesClassInAnyCase(name, L"EDIT") ||
            namesClassInAnyCase(name, L"STATIC")) {
            EXPECT_TRUE(item.windowClass.isOrdinal) << "item " << item.id << ": class " << name;
        }
    }
}

TEST(SettingsDialog, TabStopsRunHueSaturationThenPushButtons) {
    const DialogTemplate dialog = settingsDialog();
    std::vector<uint16_t> stops;
    for (const DialogItem& item : dialog.items)
        if (item.style & WS_TABSTOP)
            stops.push_back(item.id);
    // The strips, the icon buttons and the up-downs are missing here because their styles lack
    // WS_TABSTOP. As the list is gathered in template order, moving an item in the template
    // changes it.
    const std::vector<uint16_t> expected = {IDC_HUE_SLIDER, IDC_HUE_EDIT, IDC_SAT_SLIDER, IDC_SAT_EDIT,
                                            IDOK,           IDCANCEL,     IDC_ADD_KEY,    IDC_HELP_BUTTON};
    EXPECT_EQ(stops, expected);
}

// A label's mnemonic takes the focus to the control after it in template order.
TEST(SettingsDialog, LabelMnemonicsReachTheTrackbars) {
    const DialogTemplate dialog = settingsDialog();
    struct Mnemonic {
        uint16_t label;
        wchar_t key;
        uint16_t target;
    };
    for (const Mnemonic m :
         {Mnemonic{IDC_HUE_LABEL, L'U', IDC_HUE_SLIDER}, Mnemonic{IDC_SAT_LABEL, L'S', IDC_SAT_SLIDER}}) {
        size_t i = 0;
        while (i < dialog.items.size() && dialog.items[i].id != m.label)
            ++i;
        // One check covers two cases: a label that was not found leaves i at the size, and a label
        // that is the last item has nothing after it.
        ASSERT_LT(i + 1, dialog.items.size()) << "label " << m.label;
        EXPECT_NE(dialog.items[i].text.text.find(std::wstring(L"&") + m.key), std::wstring::npos);
        // An item put between a label and its trackbar would take over the mnemonic, so the two
        // must stay neighbours.
        EXPECT_EQ(dialog.items[i + 1].id, m.target);
        EXPECT_TRUE(dialog.items[i + 1].style & WS_TABSTOP);
    }

    // No two items answer to the same mnemonic.
    std::set<wchar_t> keys;
    for (const DialogItem& item : dialog.items) {
        const std::wstring& text = item.text.text;
        // Goes on two characters further, past the one the ampersand marks. In "新增(&A)..." the
        // ampersand is at 3, the key at 4 and the search resumes at 5; a doubled ampersand, which
        // stands for a plain one, is thus skipped as a whole. One at the very end marks nothing
        // and ends the loop.
        for (size_t at = text.find(L'&'); at != std::wstring::npos && at + 1 < text.size();
             at = text.find(L'&', at + 2)) {
            if (text[at + 1] == L'&')
                continue;
            // Taken in upper case, since &a and &A would answer to the same key; insert reports
            // false for a key already in the set.
            EXPECT_TRUE(keys.insert(towupper(text[at + 1])).second) << "mnemonic " << text[at + 1] << " twice";
        }
    }
    // U and S come from the two labels, A and H from the add and help buttons; OK and Cancel have
    // none.
    EXPECT_EQ(keys, (std::set<wchar_t>{L'U', L'S', L'A', L'H'}));
}

// Every icon button names one or two whole cells of the 80 x 15 strip, bitmap
// 400; the two-image buttons carry class style 0x0004.
TEST(SettingsDialog, IconButtonsNameCellsOfTheStrip) {
    const DialogTemplate dialog = settingsDialog();
    int buttons = 0;
    for (const DialogItem& item : dialog.items) {
        if (className(item.windowClass) != L"KR32IconBtn")
            continue;
        ++buttons;
        SCOPED_TRACE(testing::Message() << "button " << item.id << " \"" << item.text.text << "\"");
        std::wstring list = item.text.text;
        // The key button's text, "400,64,0,16,15;", ends in a semicolon. Without this the loop
        // would find an empty second entry there and count two images.
        if (!list.empty() && list.back() == L';')
            list.pop_back();
        int images = 0;
        size_t start = 0;
        for (;;) {
            const size_t stop = list.find(L';', start);
            // With no further semicolon the length is npos, which takes the rest of the string.
            const std::wstring entry = list.substr(start, stop == std::wstring::npos ? stop : stop - start);
            unsigned bitmap = 0, x = 0, y = 0, width = 0, height = 0;
            wchar_t tail = 0;
            // The extra %lc matches only if something follows the fifth number. The result is then
            // 6, so 5 means that the entry was read to its end.
            EXPECT_EQ(swscanf(entry.c_str(), L"%u,%u,%u,%u,%u%lc", &bitmap, &x, &y, &width, &height, &tail), 5)
                << "entry \"" << entry << "\"";
            EXPECT_EQ(bitmap, unsigned(IDB_ICON_BUTTONS));
            // With the limit below this leaves 0, 16, 32, 48 and 64, the left edges of the strip's
            // five cells.
            EXPECT_EQ(x % 16, 0u);
            EXPECT_LT(x, 80u);
            EXPECT_EQ(y, 0u);
            EXPECT_EQ(width, 16u);
            EXPECT_EQ(height, 15u);
            ++images;
            if (stop == std::wstring::npos)
                break;
            start = stop + 1;
        }
        EXPECT_TRUE(images == 1 || images == 2) << images << " images";
        // Only the lower half, the class's own bits, is compared. The key button names one image
        // and has 0 there; the lock button, with cells 32 and 48, has 0x0004.
        EXPECT_EQ(item.style & 0xFFFF, images == 2 ? 0x0004u : 0u);
    }
    // Makes sure the loop really met the buttons: if their class name changed, it would skip every
    // item and check nothing.
    EXPECT_EQ(buttons, 4);
}

} // namespace
