#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ansi_text.h"
#include "filter_module.h"
#include "misaligned_call.h"

namespace {

struct TextField {
    size_t offset, size;
    const wchar_t* text;
    size_t bytes; // in code page 950
};

const TextField kFields[] = {
    {0x004, 16, L"Korvo kvHU", 10}, {0x014, 64, L"色相和飽和度&", 13}, {0x054, 64, L"色相和飽和度(&U)", 16},
    {0x094, 64, L"暗房", 4},        {0x0D4, 64, L"暗房&D", 6},
};

uint32_t wordAt(const uint8_t* p, size_t offset) {
    uint32_t w;
    std::memcpy(&w, p + offset, 4);
    return w;
}

void expectDescriptor(const uint8_t* d) {
    EXPECT_EQ(wordAt(d, 0), 0x00040000u);
    for (const TextField& f : kFields) {
        const std::string expected = bytesInCodePage(f.text);
        ASSERT_EQ(expected.size(), f.bytes) << "code page 950 length";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + f.offset), f.bytes), expected) << f.offset;
        for (size_t i = f.bytes; i < f.size; ++i)
            EXPECT_EQ(d[f.offset + i], 0) << "byte " << i << " after the text at " << f.offset;
    }
    EXPECT_EQ(wordAt(d, 276), 28u);
    EXPECT_EQ(wordAt(d, 280), 0u);
    EXPECT_EQ(wordAt(d, 284), 13u);
}

TEST(Descriptor, CodePageIs950) {
    EXPECT_EQ(GetACP(), 950u) << "the runner must give the ANSI code page the texts are written for";
}

TEST(Descriptor, ExpressCountsAndCopies) {
    const FilterModule& m = hueModule();
    ASSERT_NE(m.vfExpress, nullptr);
    EXPECT_EQ(m.vfExpress(nullptr), 1);

    std::vector<uint8_t> buffer(288 + 64, 0xCD);
    EXPECT_EQ(m.vfExpress(buffer.data()), 1);
    expectDescriptor(buffer.data());
    for (size_t i = 288; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xCD) << "written past 288 bytes at " << i;
}

DWORD WINAPI idleThread(LPVOID) {
    return 0;
}

// Thread attach and detach leave the descriptor as it was.
TEST(Descriptor, ThreadsComeAndGo) {
    const FilterModule& m = hueModule();
    HANDLE thread = CreateThread(nullptr, 0, idleThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    std::vector<uint8_t> buffer(288);
    EXPECT_EQ(m.vfExpress(buffer.data()), 1);
    expectDescriptor(buffer.data());
}

TEST(Descriptor, ExportsByName) {
    const FilterModule& m = hueModule();
    EXPECT_NE(m.vfAction, nullptr);
    EXPECT_NE(m.vfGetInfo, nullptr);
}

// A host built by another compiler may call with the stack aligned to 4 only.
TEST(Descriptor, EnteredWithAFourByteAlignedStack) {
    const FilterModule& m = hueModule();
    auto* base = reinterpret_cast<uint8_t*>(m.module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const void* entry = base + nt->OptionalHeader.AddressOfEntryPoint;
    for (uint32_t misalignment : kMisalignments) {
        std::vector<uint8_t> buffer(288);
        const uint32_t args[] = {reinterpret_cast<uint32_t>(buffer.data())};
        EXPECT_EQ(callMisaligned(reinterpret_cast<const void*>(m.vfExpress), misalignment, 1, args), 1u);
        expectDescriptor(buffer.data());
        // The loader's thread notifications, as a foreign loader might call them.
        for (uint32_t reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH}) {
            const uint32_t entryArgs[] = {reinterpret_cast<uint32_t>(m.module), reason, 0};
            EXPECT_EQ(callMisaligned(entry, misalignment, 3, entryArgs), 1u);
        }
        EXPECT_EQ(m.vfExpress(buffer.data()), 1);
        expectDescriptor(buffer.data());
    }
}

} // namespace
