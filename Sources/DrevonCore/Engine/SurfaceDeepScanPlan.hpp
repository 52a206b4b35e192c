#pragma once
// How many bytes a deep scan expects to read, which sets the scale of its grid.

#include <cstdint>
#include <optional>

namespace drevon {

// `contentBytes` is what there is to read: the size of the files under the scan's root. A byte limit lowers it;
// never below 1.
std::uint64_t expectedDeepScanBytes(std::optional<std::uint64_t> maxTotalBytes, std::uint64_t contentBytes);

}  // namespace drevon
