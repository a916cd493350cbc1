/*
 * Takes a dialog template apart into a DialogTemplate: the header, the font if the style announces
 * one, then the items, each starting on a DWORD. TemplateReader keeps the position in the block
 * and the first error, and checks the remaining bytes before each read. The reads are chained with
 * &&, in the order of the fields in the block, so the first failure ends the parsing and its
 * message is the one returned. className is a separate step that turns a class field into a name.
 */
#include "dialog_template.h"

#include <cstring>

namespace {

constexpr uint32_t kSetFont = 0x40; // DS_SETFONT: point size and typeface follow the caption

// Reads little-endian words from the template, failing past its end.
struct TemplateReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    std::string error;

    // Keeps only the first error and returns false, so a caller can fail in one statement.
    bool fail(const char* what) {
        if (error.empty())
            error = std::string(what) + " at offset " + std::to_string(at) + " runs past the template's " +
                    std::to_string(size) + " bytes";
        return false;
    }
    bool word(uint16_t& value, const char* what) {
        // The first test is needed because alignToDword can move past the end: from 30 to 32 in a
        // block of 30 bytes, where size - at would wrap to a huge number.
        if (at > size || size - at < 2)
            return fail(what);
        std::memcpy(&value, data + at, 2);
        at += 2;
        return true;
    }
    bool dword(uint32_t& value, const char* what) {
        if (at > size || size - at < 4)
            return fail(what);
        std::memcpy(&value, data + at, 4);
        at += 4;
        return true;
    }
    bool coordinate(int16_t& value, const char* what) {
        uint16_t raw = 0;
        if (!word(raw, what))
            return false;
        value = static_cast<int16_t>(raw);
        return true;
    }
    bool text(std::wstring& value, const char* what) {
        value.clear();
        for (;;) {
            uint16_t unit = 0;
            if (!word(unit, what))
                return false;
            if (unit == 0)
                return true;
            value.push_back(static_cast<wchar_t>(unit));
        }
    }
    // The first word decides: 0xFFFF is followed by an ordinal, 0 is an empty field of just that
    // word, and anything else is already the first character of a text.
    bool field(TemplateField& value, const char* what) {
        value = TemplateField();
        uint16_t first = 0;
        if (!word(first, what))
            return false;
        if (first == 0xFFFF) {
            value.isOrdinal = true;
            return word(value.ordinal, what);
        }
        if (first == 0)
            return true;
        value.text.push_back(static_cast<wchar_t>(first));
        // Read separately because text() clears its target and would drop the first character.
        std::wstring rest;
        if (!text(rest, what))
            return false;
        value.text += rest;
        return true;
    }
    // Rounds up to a multiple of 4 counted from the start of the template: 30 becomes 32, and 32
    // stays.
    void alignToDword() { at = (at + 3) & ~size_t(3); }
};

} // namespace

bool parseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& dialog, std::string& error) {
    dialog = DialogTemplate();
    TemplateReader in{data, size, 0, {}};
    uint16_t count = 0;
    bool ok = in.dword(dialog.style, "style") && in.dword(dialog.exStyle, "extended style") &&
              in.word(count, "item count") && in.coordinate(dialog.x, "x") && in.coordinate(dialog.y, "y") &&
              in.coordinate(dialog.cx, "width") && in.coordinate(dialog.cy, "height") &&
              in.field(dialog.menu, "menu") && in.field(dialog.windowClass, "class") &&
              in.text(dialog.caption, "caption");
    if (ok && (dialog.style & kSetFont))
        ok = in.word(dialog.pointSize, "point size") && in.text(dialog.typeface, "typeface");
    for (uint16_t i = 0; ok && i < count; ++i) {
        // Aligned before an item and not after it, so dialog.end excludes any padding behind the
        // last one.
        in.alignToDword();
        DialogItem item;
        item.offset = in.at;
        ok = in.dword(item.style, "item style") && in.dword(item.exStyle, "item extended style") &&
             in.coordinate(item.x, "item x") && in.coordinate(item.y, "item y") &&
             in.coordinate(item.cx, "item width") && in.coordinate(item.cy, "item height") &&
             in.word(item.id, "item id") && in.field(item.windowClass, "item class") &&
             in.field(item.text, "item text") && in.word(item.creationDataSize, "creation data size");
        // The subtraction cannot wrap: the word just read left the position within size.
        if (ok && item.creationDataSize > size - in.at)
            ok = in.fail("creation data");
        if (ok) {
            in.at += item.creationDataSize;
            dialog.items.push_back(item);
        }
    }
    dialog.end = in.at;
    error = in.error;
    return ok;
}

// A class given as text comes back as spelled; an ordinal outside the six becomes its decimal
// number, so 0x0086 gives "#134".
std::wstring className(const TemplateField& windowClass) {
    if (!windowClass.isOrdinal)
        return windowClass.text;
    switch (windowClass.ordinal) {
    case 0x0080:
        return L"BUTTON";
    case 0x0081:
        return L"EDIT";
    case 0x0082:
        return L"STATIC";
    case 0x0083:
        return L"LISTBOX";
    case 0x0084:
        return L"SCROLLBAR";
    case 0x0085:
        return L"COMBOBOX";
    }
    return L"#" + std::to_wstring(windowClass.ordinal);
}
