// Bytes with an inaccessible page right before and right after them, so that
// any access outside them faults at once, as it would in a host's buffer
// that ends right after a row's last pixel.
#pragma once
#include <cstddef>
#include <cstdint>

class GuardedBytes {
public:
    enum Placement { kAfterLeadingGuard, kBeforeTrailingGuard };

    GuardedBytes(size_t size, Placement placement);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* mapping_ = nullptr;
    size_t mappingSize_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
