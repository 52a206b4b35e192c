#pragma once
// Finding which bytes of a failed read cannot be read: the range is read again in halves, down to single
// blocks, so a map or a verdict names the bytes that failed rather than the whole read that did.

#include <cstdint>
#include <functional>
#include <vector>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"

namespace drevon {

// Adds `range` to `ranges`, joined to the last one when it follows it directly.
void appendRange(std::vector<SurfaceByteRange>& ranges, SurfaceByteRange range);

struct FailedReadNarrowing {
    std::uint64_t block = 4096;
    // Reads the range again: the bytes read, negative when the read failed.
    std::function<std::int64_t(SurfaceByteRange)> read;
    // Asked before every read: false stops the narrowing part way (a pause or a stop never waits for it).
    std::function<bool()> mayRead;
    // What becomes of a failed range of one block or less; by default it is unreadable whole. Returns the bytes
    // of it that could be read.
    std::function<std::uint64_t(SurfaceByteRange, std::vector<SurfaceByteRange>&)> failedBlock;

    // Returns the bytes of `failed` that could be read; the others are added to `unreadable` in order.
    std::uint64_t locate(SurfaceByteRange failed, std::vector<SurfaceByteRange>& unreadable) const;
};

// The unreadable ranges of a file's failed read of `failed`, narrowed to `block`s through `fd`'s reads into
// `buffer` (of at least failed.length bytes). A read that fails again whole, or a narrowing stopped part way,
// keeps the whole failed read: which of its blocks read is then not known.
std::vector<SurfaceByteRange> unreadableBlocksOfFile(int fd, host::CacheMode cacheMode, void* buffer,
                                                     SurfaceByteRange failed, std::uint64_t block, const std::function<bool()>& mayRead);

// A failed read's sample names the blocks of it that failed (`unreadable`, never empty), the first of them first.
void narrowToUnreadable(SurfaceBlockSample& sample, const std::vector<SurfaceByteRange>& unreadable);

}  // namespace drevon
