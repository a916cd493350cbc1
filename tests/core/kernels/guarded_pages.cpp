#include "guarded_pages.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

size_t pageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

} // namespace

GuardedBytes::GuardedBytes(size_t size, Placement placement) : size_(size) {
    const size_t page = pageSize();
    const size_t dataPages = (size + page - 1) / page + (size == 0);
    mappingSize_ = (dataPages + 2) * page;
#if defined(_WIN32)
    mapping_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, mappingSize_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
    if (mapping_ == nullptr) {
        ADD_FAILURE() << "VirtualAlloc of " << mappingSize_ << " bytes failed";
        return;
    }
    DWORD old;
    if (!VirtualProtect(mapping_ + page, dataPages * page, PAGE_READWRITE, &old))
        ADD_FAILURE() << "VirtualProtect failed";
#else
    void* mapped = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        ADD_FAILURE() << "mmap of " << mappingSize_ << " bytes failed";
        return;
    }
    mapping_ = static_cast<uint8_t*>(mapped);
    if (mprotect(mapping_ + page, dataPages * page, PROT_READ | PROT_WRITE) != 0)
        ADD_FAILURE() << "mprotect failed";
#endif
    uint8_t* first = mapping_ + page;
    data_ = placement == kAfterLeadingGuard ? first : first + dataPages * page - size;
}

GuardedBytes::~GuardedBytes() {
    if (mapping_ == nullptr)
        return;
#if defined(_WIN32)
    VirtualFree(mapping_, 0, MEM_RELEASE);
#else
    munmap(mapping_, mappingSize_);
#endif
}
