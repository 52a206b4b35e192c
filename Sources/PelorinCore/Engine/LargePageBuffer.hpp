#pragma once
// Memory for the large windows of raw scans: zero-filled pages straight from the kernel, aligned
// for uncached reads of any block size, and backed by large pages where the kernel offers them.
// Uncached reads pin the buffer's pages for every read; with 4 KiB pages that pinning, not the
// disk, can set the pace.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelorin {

class LargePageBuffer {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit LargePageBuffer(std::size_t size);
    ~LargePageBuffer();
    LargePageBuffer(const LargePageBuffer&) = delete;
    LargePageBuffer& operator=(const LargePageBuffer&) = delete;

    std::uint8_t* data() const { return data_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t mapped_ = 0;
};

// Memory handed from one piece of work to the next: remade in whole large pages when a piece needs
// more than it holds, so that fresh memory is touched a large page at a time. What it held is not
// kept when it is remade.
class GrowingLargePageBuffer {
public:
    // At least `count` bytes.
    std::uint8_t* holding(std::size_t count);
    std::uint8_t* data() const { return memory_ ? memory_->data() : nullptr; }
    std::size_t capacity() const { return capacity_; }

private:
    std::unique_ptr<LargePageBuffer> memory_;
    std::size_t capacity_ = 0;
};

}  // namespace pelorin
