#include "PelorinCore/Engine/LargePageBuffer.hpp"

#include <sys/mman.h>

#include <new>

namespace pelorin {
namespace {

constexpr std::size_t largePage = 2 * 1024 * 1024;
constexpr std::size_t smallPage = 4096;

std::size_t roundUp(std::size_t value, std::size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

LargePageBuffer::LargePageBuffer(std::size_t size) : mapped_(roundUp(size == 0 ? 1 : size, smallPage)) {
    // Map one large page more than needed, then give back what lies outside the aligned part. The
    // whole large pages get large pages; a remainder stays in small ones rather than be cleared for nothing.
    const std::size_t reserved = mapped_ + largePage;
    void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + largePage - 1) / largePage * largePage;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::uintptr_t tail = start + reserved - (aligned + mapped_); tail > 0) {
        ::munmap(reinterpret_cast<void*>(aligned + mapped_), tail);
    }
    data_ = reinterpret_cast<std::uint8_t*>(aligned);
    // Only a hint: without large pages the buffer works the same, more slowly.
    ::madvise(data_, mapped_, MADV_HUGEPAGE);
}

LargePageBuffer::~LargePageBuffer() { ::munmap(data_, mapped_); }

std::uint8_t* GrowingLargePageBuffer::holding(std::size_t count) {
    if (!memory_ || capacity_ < count) {
        memory_.reset();  // given back before the larger one is had
        capacity_ = 0;
        const std::size_t size = roundUp(count, largePage);
        memory_ = std::make_unique<LargePageBuffer>(size);
        capacity_ = size;
    }
    return memory_->data();
}

}  // namespace pelorin
