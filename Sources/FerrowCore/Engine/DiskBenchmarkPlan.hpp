#pragma once
// The shape of one benchmark run, fixed before any byte is written: the sample size, how often
// the sequential passes report, the data pattern and where the random 4 KiB transfers go.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace ferrow {

inline constexpr std::size_t kBenchmarkBlockBytes = 1'048'576;
inline constexpr std::size_t kBenchmarkPageBytes = 4096;

// Buffers on page boundaries go to an uncached file as they are, without a bounce copy that
// would be timed along with the device.
template <class T>
struct PageAlignedAllocator {
    using value_type = T;
    PageAlignedAllocator() = default;
    template <class U>
    PageAlignedAllocator(const PageAlignedAllocator<U>&) {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{kBenchmarkPageBytes}));
    }
    void deallocate(T* p, std::size_t) { ::operator delete (p, std::align_val_t{kBenchmarkPageBytes}); }
    bool operator==(const PageAlignedAllocator&) const = default;
};
using PageAlignedBytes = std::vector<std::uint8_t, PageAlignedAllocator<std::uint8_t>>;

struct DiskBenchmarkPlan {
    std::int64_t blocks = 0;             // file size in MiB
    std::int64_t progressInterval = 1;   // sequential blocks between reports
    PageAlignedBytes pattern;            // one block, pseudo-random
    std::vector<std::uint64_t> offsets;  // random transfers, 4 KiB aligned, inside the file

    // Samples are held to 8…4096 MiB. The pattern and offsets come from one fixed seed, so runs of
    // one size write the same bytes to the same places.
    static DiskBenchmarkPlan make(std::int64_t sampleSizeMB);
    static std::int64_t clampedBlocks(std::int64_t sampleSizeMB);

    std::uint64_t fileBytes() const { return static_cast<std::uint64_t>(blocks) * kBenchmarkBlockBytes; }
};

}  // namespace ferrow
