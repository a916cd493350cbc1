// A dialog template in the standard (not extended) format, taken apart the
// way the dialog manager reads it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A field that is either empty, an ordinal (0xFFFF then the number) or a text.
struct TemplateField {
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    std::wstring text; // empty and not an ordinal: the single zero word
};

struct DialogItem {
    size_t offset = 0; // of the item within the template
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    TemplateField windowClass, text;
    uint16_t creationDataSize = 0;
};

struct DialogTemplate {
    uint32_t style = 0, exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    TemplateField menu, windowClass;
    std::wstring caption;
    uint16_t pointSize = 0; // with DS_SETFONT only
    std::wstring typeface;
    std::vector<DialogItem> items;
    size_t end = 0; // where the last item ends
};

// Parses `size` bytes at `data`; on failure returns false with the reason in `error`.
bool parseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& dialog, std::string& error);

// The class an item's class field stands for: the predefined classes the
// dialog manager knows by ordinal become their names.
std::wstring className(const TemplateField& windowClass);
