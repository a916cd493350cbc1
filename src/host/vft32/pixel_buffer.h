// A run of pixels or bytes that reports a failed allocation instead of
// throwing: the library is built without exceptions, and a picture the host
// sets may be larger than the process can hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T>
class PixelBuffer {
    static_assert(std::is_trivially_copyable<T>::value, "a buffer of plain values");

public:
    constexpr PixelBuffer() = default;
    ~PixelBuffer() { std::free(data_); }
    PixelBuffer(PixelBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            size_ = other.size_;
            other.data_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // `count` zeroed values in place of the old ones; false, keeping the old
    // ones, when they cannot be had.
    bool reset(size_t count) {
        if (count > SIZE_MAX / sizeof(T))
            return false;
        T* fresh = count == 0 ? nullptr : static_cast<T*>(std::calloc(count, sizeof(T)));
        if (count != 0 && fresh == nullptr)
            return false;
        std::free(data_);
        data_ = fresh;
        size_ = count;
        return true;
    }

    // A copy of `count` values from `from`; false, keeping the old ones, when
    // there is no room for them.
    bool assign(const T* from, size_t count) {
        if (!reset(count))
            return false;
        if (count != 0)
            std::memcpy(data_, from, count * sizeof(T));
        return true;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
};
