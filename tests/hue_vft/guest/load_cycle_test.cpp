// hue.vft loaded, run once and released, over and over: each release really
// unloads it, and the process is left with no more handles, heap blocks or
// threads than it had.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <vector>

#include "core/abi/vft32_host.h"
#include "module_run.h"

namespace {

constexpr int kCycles = 200;
// Cycles run before the first count, so that what the system sets up once
// for the first load of a DLL is not taken for a leak.
constexpr int kWarmUpCycles = 3;

struct ProcessCounts {
    DWORD handles = 0;
    size_t heapBlocks = 0; // busy blocks of every heap of the process (global memory included)
    size_t threads = 0;
    int32_t libraryBlocks = 0; // option records, key arrays and sequences Vft32.dll holds

    bool operator==(const ProcessCounts& o) const {
        return handles == o.handles && heapBlocks == o.heapBlocks && threads == o.threads &&
               libraryBlocks == o.libraryBlocks;
    }
};

std::ostream& operator<<(std::ostream& out, const ProcessCounts& c) {
    return out << c.handles << " handles, " << c.heapBlocks << " heap blocks, " << c.threads << " threads, "
               << c.libraryBlocks << " library blocks";
}

// The handles of this process, each handle value asked after in turn (Wine
// hands out the lowest free one, so they lie close together, and 1024 free
// ones in a row end them). Neither the system's list of every handle, which
// makes Wine's server walk the handle table of every process it serves
// (Wine 8's crashes doing it while the other tests' processes come and go),
// nor GetProcessHandleCount, which Wine answers with 0, will do.
DWORD handlesOfThisProcess() {
    DWORD handles = 0;
    for (ULONG_PTR value = 4, free = 0; free < 1024; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++handles;
            free = 0;
        } else {
            ++free;
        }
    }
    return handles;
}

size_t busyHeapBlocks() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    size_t busy = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heap, &entry))
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
                ++busy;
        HeapUnlock(heap);
    }
    return busy;
}

size_t threadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    size_t threads = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++threads;
    CloseHandle(snapshot);
    return threads;
}

ProcessCounts countProcess() {
    ProcessCounts counts;
    counts.handles = handlesOfThisProcess();
    counts.threads = threadsOfThisProcess();
    Vft32Counts library = {};
    vft32GetCounts(&library);
    counts.libraryBlocks = library.optionRecords + library.keyArrays + library.sequences;
    counts.heapBlocks = busyHeapBlocks(); // last: the others allocate
    return counts;
}

// One cycle; false (with the failure recorded) when it went wrong.
bool loadRunFree(int cycle) {
    HMODULE module = LoadLibraryA("hue.vft");
    EXPECT_NE(module, nullptr) << "cycle " << cycle << ": error " << GetLastError();
    if (module == nullptr)
        return false;
    const bool ran = renderOneRun(module);
    EXPECT_TRUE(ran) << "cycle " << cycle;
    EXPECT_TRUE(FreeLibrary(module)) << "cycle " << cycle;
    const bool unloaded = GetModuleHandleA("hue.vft") == nullptr;
    EXPECT_TRUE(unloaded) << "cycle " << cycle << ": hue.vft stays loaded after FreeLibrary";
    return ran && unloaded;
}

TEST(LoadCycle, EachReleaseUnloadsAndLeavesNothingBehind) {
    ASSERT_EQ(GetModuleHandleA("hue.vft"), nullptr) << "nothing else in this program holds the module";
    for (int cycle = 0; cycle < kWarmUpCycles; ++cycle)
        ASSERT_TRUE(loadRunFree(cycle));
    const ProcessCounts before = countProcess();
    ASSERT_GT(before.handles, 0u);
    ASSERT_GT(before.heapBlocks, 0u);
    ASSERT_GE(before.threads, 1u);
    for (int cycle = 0; cycle < kCycles; ++cycle)
        ASSERT_TRUE(loadRunFree(kWarmUpCycles + cycle));
    const ProcessCounts after = countProcess();
    EXPECT_EQ(after, before) << "after " << kCycles << " cycles";
}

} // namespace
