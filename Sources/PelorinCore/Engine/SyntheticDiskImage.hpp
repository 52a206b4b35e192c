#pragma once
// What the synthetic images of the deleted-entry scanners share: the partition table that places
// their one volume, and payloads cut to fit.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelorin::SyntheticDiskImage {

// An MBR whose one partition, of `type`, starts at 1 MiB (sector 2,048) and spans `sectors`.
void writeSinglePartitionMBR(std::span<std::uint8_t> image, std::uint8_t type, std::uint32_t sectors);

// As much of `bytes` as fits into the image from `at` on.
void copyClipped(std::span<std::uint8_t> image, std::size_t at, std::span<const std::uint8_t> bytes);

}  // namespace pelorin::SyntheticDiskImage
