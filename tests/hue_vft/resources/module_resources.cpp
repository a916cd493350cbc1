/*
 * Reads resources out of the module that hueModule gives, through the Win32 resource functions.
 * One path fetches the bytes of a single resource in kResourceLanguage. The other lists types,
 * names or languages: it passes the address of a local vector through the LONG_PTR argument to a
 * callback that appends to it, and an enumeration that finds nothing leaves the vector empty.
 */
#include "module_resources.h"

#include "filter_module.h"

namespace {

ResourceName nameOf(LPCWSTR name) {
    ResourceName result;
    // Windows passes a numeric identifier as a pointer value below 65536, which must not be
    // dereferenced. A real text is copied into the result, so it outlives the callback.
    if (IS_INTRESOURCE(name)) {
        result.number = LOWORD(reinterpret_cast<ULONG_PTR>(name));
    } else {
        result.isNumber = false;
        result.text = name;
    }
    return result;
}

BOOL CALLBACK collectType(HMODULE, LPWSTR type, LONG_PTR list) {
    reinterpret_cast<std::vector<ResourceName>*>(list)->push_back(nameOf(type));
    // TRUE keeps the enumeration going; FALSE would end it after the first entry.
    return TRUE;
}

BOOL CALLBACK collectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
    reinterpret_cast<std::vector<ResourceName>*>(list)->push_back(nameOf(name));
    return TRUE;
}

BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
    reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
    return TRUE;
}

} // namespace

ResourceBytes moduleResource(WORD type, WORD name) {
    const HMODULE module = hueModule().module;
    ResourceBytes bytes;
    HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(name), kResourceLanguage);
    if (found == nullptr)
        return bytes;
    HGLOBAL loaded = LoadResource(module, found);
    bytes.data = static_cast<const uint8_t*>(LockResource(loaded));
    // The bytes lie in the loaded module itself, so callers free nothing and may use them only
    // while the module stays loaded.
    bytes.size = bytes.data != nullptr ? SizeofResource(module, found) : 0;
    return bytes;
}

std::wstring describe(const ResourceName& name) {
    // The quotes tell a resource named by the text "5" from the one numbered 5.
    return name.isNumber ? std::to_wstring(name.number) : L"\"" + name.text + L"\"";
}

std::vector<ResourceName> moduleResourceTypes() {
    std::vector<ResourceName> types;
    EnumResourceTypesW(hueModule().module, collectType, reinterpret_cast<LONG_PTR>(&types));
    return types;
}

std::vector<ResourceName> moduleResourceNames(WORD type) {
    std::vector<ResourceName> names;
    EnumResourceNamesW(hueModule().module, MAKEINTRESOURCEW(type), collectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

std::vector<WORD> moduleResourceLanguages(WORD type, WORD name) {
    std::vector<WORD> languages;
    EnumResourceLanguagesW(hueModule().module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(name), collectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}
