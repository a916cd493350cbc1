// What hue.vft and Vft32.dll take from the system, read from their import
// tables: only system DLLs, nothing that Windows XP SP3 lacks, nothing that
// changes the whole host process.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "pe_imports.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Functions that act on the whole process: a guest calls none of them.
const char* const kProcessWide[] = {
    "AddVectoredExceptionHandler",
    "AddVectoredContinueHandler",
    "SetUnhandledExceptionFilter",
    "CreateThread",
    "CreateRemoteThread",
    "_beginthreadex",
    "_beginthread",
    "SuspendThread",
    "SetThreadContext",
    "SetProcessAffinityMask",
    "ExitProcess",
    "TerminateProcess",
};

// kernel32 functions that came with Vista or later.
const char* const kNewerThanXp[] = {
    "GetTickCount64",
    "InitializeCriticalSectionEx",
    "GetSystemTimePreciseAsFileTime",
    "CreateEventExA",
    "CreateEventExW",
    "CreateMutexExA",
    "CreateMutexExW",
    "CreateSemaphoreExA",
    "CreateSemaphoreExW",
    "CreateWaitableTimerExW",
    "GetCurrentProcessorNumber",
    "GetCurrentProcessorNumberEx",
    "QueryFullProcessImageNameA",
    "QueryFullProcessImageNameW",
    "GetFileInformationByHandleEx",
    "SetFileInformationByHandle",
    "CancelIoEx",
    "GetFinalPathNameByHandleA",
    "GetFinalPathNameByHandleW",
    "CreateSymbolicLinkA",
    "CreateSymbolicLinkW",
    "GetErrorMode",
    "SetThreadErrorMode",
    "GetThreadErrorMode",
    "RaiseFailFastException",
    "AddDllDirectory",
    "RemoveDllDirectory",
    "SetDefaultDllDirectories",
    "GetLocaleInfoEx",
    "LocaleNameToLCID",
    "LCIDToLocaleName",
    "CompareStringEx",
    "LCMapStringEx",
    "GetUserDefaultLocaleName",
    "InterlockedCompareExchange64",
    "GetThreadId",
    "QueryThreadCycleTime",
    "QueryProcessCycleTime",
    "GetLogicalProcessorInformationEx",
    "GetActiveProcessorCount",
    "GetMaximumProcessorCount",
    "FlushProcessWriteBuffers",
    "SetFileCompletionNotificationModes",
    "GetDynamicTimeZoneInformation",
    "GetTimeZoneInformationForYear",
};
// Whole families of them: slim locks, condition variables, one-time
// initialisation, fibre-local storage, thread pools, thread attribute lists.
const char* const kNewerThanXpFamilies[] = {"SRWLock", "ConditionVariable", "InitOnce", "Threadpool",
                                            "ProcThreadAttribute"};

bool newerThanXp(const std::string& function) {
    for (const char* name : kNewerThanXp)
        if (function == name)
            return true;
    for (const char* family : kNewerThanXpFamilies)
        if (function.find(family) != std::string::npos)
            return true;
    return function.rfind("Fls", 0) == 0;
}

bool processWide(const std::string& function) {
    return std::find(std::begin(kProcessWide), std::end(kProcessWide), function) != std::end(kProcessWide);
}

PeImports importsOf(const char* file) {
    PeImports imports = readPeImports(file);
    EXPECT_TRUE(imports.read) << file << ": " << imports.problem;
    return imports;
}

const ImportedDll* dllNamed(const PeImports& imports, const std::string& name) {
    for (const ImportedDll& dll : imports.dlls)
        if (lower(dll.name) == lower(name))
            return &dll;
    return nullptr;
}

void expectNothingProcessWide(const char* file, const PeImports& imports) {
    for (const ImportedDll& dll : imports.dlls)
        for (const std::string& function : dll.functions)
            EXPECT_FALSE(processWide(function))
                << file << " imports " << dll.name << "!" << function << ", which acts on the whole host process";
}

TEST(ModuleImports, OnlySystemDllsAndTheHostLibrary) {
    const PeImports imports = importsOf("hue.vft");
    const std::vector<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "vft32.dll"};
    for (const ImportedDll& dll : imports.dlls)
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), lower(dll.name)), allowed.end())
            << "hue.vft imports " << dll.name << ", which a host does not have";
}

TEST(ModuleImports, TheHostLibrarysTenOperationsByName) {
    const PeImports imports = importsOf("hue.vft");
    const ImportedDll* library = dllNamed(imports, "Vft32.dll");
    ASSERT_NE(library, nullptr);
    std::vector<std::string> functions = library->functions;
    std::sort(functions.begin(), functions.end());
    const std::vector<std::string> expected = {
        "IsSameOption",    "MakeFilm",       "SetSlider",    "SetUpDownAttr",   "_PreviewDlgProc@16",
        "vft32CloseTimer", "vft32DupKeySeq", "vft32FindKey", "vft32FreeKeySeq", "vft32OpenTimer",
    };
    EXPECT_EQ(functions, expected);
}

// Both take their memory from GlobalAlloc, which shows the table was read.
void expectNothingXpLacks(const char* file) {
    const PeImports imports = importsOf(file);
    const ImportedDll* kernel = dllNamed(imports, "KERNEL32.dll");
    ASSERT_NE(kernel, nullptr) << file;
    EXPECT_NE(std::find(kernel->functions.begin(), kernel->functions.end(), "GlobalAlloc"), kernel->functions.end())
        << file;
    for (const std::string& function : kernel->functions)
        EXPECT_FALSE(newerThanXp(function))
            << file << " imports KERNEL32.dll!" << function << ", which Windows XP SP3 lacks";
}

TEST(ModuleImports, NothingWindowsXpLacks) {
    expectNothingXpLacks("hue.vft");
}

TEST(ModuleImports, NothingThatActsOnTheWholeProcess) {
    expectNothingProcessWide("hue.vft", importsOf("hue.vft"));
}

TEST(HostLibraryImports, NothingThatActsOnTheWholeProcess) {
    expectNothingProcessWide("Vft32.dll", importsOf("Vft32.dll"));
}

// The host library is loaded into the same hosts.
TEST(HostLibraryImports, NothingWindowsXpLacks) {
    expectNothingXpLacks("Vft32.dll");
}

TEST(ShippedFiles, AreStripped) {
    for (const char* file : {"hue.vft", "Vft32.dll"}) {
        const PeImports imports = importsOf(file);
        EXPECT_TRUE(imports.stripped) << file << " carries its symbol table";
    }
}

#if defined(NDEBUG)
TEST(ShippedFiles, ReleaseModuleFitsIn64Kilobytes) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExA("hue.vft", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_LE(data.nFileSizeLow, 64u * 1024u) << "hue.vft has grown past 64 KB";
}
#endif

} // namespace
