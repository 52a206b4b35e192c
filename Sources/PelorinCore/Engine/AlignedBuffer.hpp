#pragma once
// A zero-filled buffer whose start is aligned as uncached reads of raw disks require.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace pelorin {

class AlignedBuffer {
public:
    // `alignment` must be a power of two.
    AlignedBuffer(std::size_t size, std::size_t alignment)
        : alignment_(alignment), data_(static_cast<std::uint8_t*>(::operator new(size, std::align_val_t{alignment}))) {
        std::memset(data_, 0, size);
    }
    ~AlignedBuffer() { ::operator delete(data_, std::align_val_t{alignment_}); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    std::uint8_t* data() { return data_; }

private:
    std::size_t alignment_;
    std::uint8_t* data_;
};

}  // namespace pelorin
