#include "pe_imports.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

class Image {
public:
    explicit Image(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

    template <typename T>
    bool at(size_t offset, T& out) const {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
            return false;
        std::memcpy(&out, bytes_.data() + offset, sizeof(T));
        return true;
    }
    bool text(size_t offset, std::string& out) const {
        out.clear();
        for (size_t i = offset; i < bytes_.size(); ++i) {
            if (bytes_[i] == '\0')
                return true;
            out.push_back(bytes_[i]);
        }
        return false;
    }

private:
    std::vector<char> bytes_;
};

struct Sections {
    std::vector<IMAGE_SECTION_HEADER> headers;
    // The file offset of a relative virtual address; false when no section holds it.
    bool offsetOf(DWORD rva, size_t& offset) const {
        for (const IMAGE_SECTION_HEADER& s : headers) {
            const DWORD size = s.Misc.VirtualSize != 0 ? s.Misc.VirtualSize : s.SizeOfRawData;
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) {
                offset = s.PointerToRawData + (rva - s.VirtualAddress);
                return true;
            }
        }
        return false;
    }
};

PeImports failed(const std::string& problem) {
    PeImports imports;
    imports.problem = problem;
    return imports;
}

} // namespace

PeImports readPeImports(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return failed("cannot open " + path);
    const Image image(std::vector<char>(std::istreambuf_iterator<char>(file), {}));

    IMAGE_DOS_HEADER dos;
    if (!image.at(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE)
        return failed("no DOS header");
    IMAGE_NT_HEADERS32 nt;
    if (!image.at(static_cast<size_t>(dos.e_lfanew), nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return failed("no 32-bit PE header");

    Sections sections;
    const size_t firstSection = static_cast<size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                nt.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        if (!image.at(firstSection + i * sizeof section, section))
            return failed("section table cut short");
        sections.headers.push_back(section);
    }

    PeImports imports;
    // A stripped file may keep a string table for long section names.
    imports.stripped = nt.FileHeader.NumberOfSymbols == 0;
    const IMAGE_DATA_DIRECTORY& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    size_t descriptorAt = 0;
    if (directory.VirtualAddress == 0 || !sections.offsetOf(directory.VirtualAddress, descriptorAt))
        return failed("no import directory");
    for (;; descriptorAt += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        if (!image.at(descriptorAt, descriptor))
            return failed("import directory cut short");
        if (descriptor.Name == 0)
            break;
        ImportedDll dll;
        size_t at = 0;
        if (!sections.offsetOf(descriptor.Name, at) || !image.text(at, dll.name))
            return failed("an imported DLL's name is outside the file");
        const DWORD thunks = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        size_t thunkAt = 0;
        if (!sections.offsetOf(thunks, thunkAt))
            return failed(dll.name + ": its import list is outside the file");
        for (;; thunkAt += sizeof(IMAGE_THUNK_DATA32)) {
            IMAGE_THUNK_DATA32 thunk;
            if (!image.at(thunkAt, thunk))
                return failed(dll.name + ": import list cut short");
            if (thunk.u1.AddressOfData == 0)
                break;
            if (IMAGE_SNAP_BY_ORDINAL32(thunk.u1.Ordinal)) {
                dll.functions.push_back("#" + std::to_string(IMAGE_ORDINAL32(thunk.u1.Ordinal)));
                continue;
            }
            std::string function;
            size_t nameAt = 0;
            if (!sections.offsetOf(thunk.u1.AddressOfData, nameAt) ||
                !image.text(nameAt + offsetof(IMAGE_IMPORT_BY_NAME, Name), function))
                return failed(dll.name + ": an imported name is outside the file");
            dll.functions.push_back(function);
        }
        imports.dlls.push_back(std::move(dll));
    }
    imports.read = true;
    return imports;
}
