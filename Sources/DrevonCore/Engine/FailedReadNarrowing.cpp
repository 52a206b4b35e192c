/*
 * Narrows a failed read by reading its halves again and recursing into those that fail, gathering
 * the bad ranges in ascending order. The file variant supplies the reads and the stop check, then
 * falls back to the whole range when the result cannot be relied on.
 */
#include "DrevonCore/Engine/FailedReadNarrowing.hpp"

#include <algorithm>

#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace drevon {

void appendRange(std::vector<SurfaceByteRange>& ranges, SurfaceByteRange range) {
    if (!ranges.empty() && ranges.back().end() == range.offset) {
        ranges.back().length += range.length;
    } else {
        ranges.push_back(range);
    }
}

std::uint64_t FailedReadNarrowing::locate(SurfaceByteRange failed, std::vector<SurfaceByteRange>& unreadable) const {
    if (failed.length <= block) {
        if (failedBlock) return failedBlock(failed, unreadable);
        appendRange(unreadable, failed);
        return 0;
    }
    // Halves are rounded down to whole blocks, but to one at least: with 4096-byte blocks, 20480
    // bytes split into 8192 and 12288, and 6144 into 4096 and 2048.
    const std::uint64_t half = std::max<std::uint64_t>(failed.length / 2 / block, 1) * block;
    std::uint64_t good = 0;
    for (const SurfaceByteRange part :
         {SurfaceByteRange{failed.offset, half}, SurfaceByteRange{failed.offset + half, failed.length - half}}) {
        if (!mayRead()) break;
        const std::int64_t n = read(part);
        good += n < 0 ? locate(part, unreadable) : static_cast<std::uint64_t>(n);
    }
    return good;
}

std::vector<SurfaceByteRange> unreadableBlocksOfFile(int fd, host::CacheMode cacheMode, void* buffer,
                                                     SurfaceByteRange failed, std::uint64_t block,
                                                     const std::function<bool()>& mayRead) {
    bool stopped = false;
    const FailedReadNarrowing narrowing{
        .block = block,
        .read =
            [&](SurfaceByteRange part) {
                return pelorin::RawSourceReader::preadUncached(fd, cacheMode, buffer,
                                                              static_cast<std::int64_t>(part.length), part.offset, 0);
            },
        .mayRead =
            [&] {
                // A refusal sticks, so the recursion's outer levels stop too and the partial
                // result is recognized below.
                stopped = stopped || !mayRead();
                return !stopped;
            },
        .failedBlock = {}};
    std::vector<SurfaceByteRange> unreadable;
    narrowing.locate(failed, unreadable);
    // An empty list means every smaller read succeeded this time; the original failure must still
    // be reported.
    if (stopped || unreadable.empty()) return {failed};
    return unreadable;
}

void narrowToUnreadable(SurfaceBlockSample& sample, const std::vector<SurfaceByteRange>& unreadable) {
    sample.problemRange = unreadable.front();
    sample.unreadableRanges = unreadable;
}

}  // namespace drevon
