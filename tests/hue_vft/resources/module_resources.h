// The resources of the built hue.vft, read back from the module itself.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Chinese (Traditional, Taiwan): the only language the module's resources are in.
constexpr WORD kResourceLanguage = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);

// The resource types the module carries, as numbers.
constexpr WORD kBitmapType = 2, kDialogType = 5, kStringType = 6;

struct ResourceBytes {
    const uint8_t* data = nullptr; // null when the module has no such resource
    size_t size = 0;
};

// Resource `name` of `type` in the module's language.
ResourceBytes moduleResource(WORD type, WORD name);

// A resource type or name: a number, or a text when `isNumber` is false.
struct ResourceName {
    bool isNumber = true;
    WORD number = 0;
    std::wstring text;
};
std::wstring describe(const ResourceName& name);

std::vector<ResourceName> moduleResourceTypes();
std::vector<ResourceName> moduleResourceNames(WORD type);
std::vector<WORD> moduleResourceLanguages(WORD type, WORD name);
