#pragma once
// How many bytes a deep scan expects to read, which sets the scale of its grid.

#include <cstdint>
#include <optional>

namespace drevon {

// `usedBytes` is the used space of the scanned volume; a scan of the home folder expects less of
// a well-filled volume, the rest being the system's. Never below 64 MiB.
std::uint64_t expectedDeepScanBytes(std::optional<std::uint64_t> maxTotalBytes, std::uint64_t usedBytes,
                                    bool rootIsHome);

}  // namespace drevon
