#pragma once
// How many bytes a deep scan expects to read, which sets the scale of its grid.

#include <cstdint>
#include <optional>

namespace drevon {

// `contentBytes` is what there is to read: the used space of a volume scanned from its root, the size
// of the files under a folder. A byte limit lowers it; never below 1.
std::uint64_t expectedDeepScanBytes(std::optional<std::uint64_t> maxTotalBytes, std::uint64_t contentBytes);

// What a volume's file system says it holds: its capacity less its free space, never below 64 MiB. A file
// system that reports no use (or no size) at all still has its files mapped at a scale that shows how
// far the scan got, instead of every cell standing for its first bytes.
std::uint64_t volumeContentBytes(std::int64_t capacityBytes, std::int64_t availableBytes);

}  // namespace drevon
