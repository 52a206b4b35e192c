#pragma once
// A disk image of `bytes` whose first and last MiB are random (from `seed`) with a hole between, so a hash of it
// covers data a scan reads.

#include <cstdint>
#include <filesystem>

namespace testsupport {

void writeImageWithRandomEnds(const std::filesystem::path& image, std::uint64_t bytes, unsigned seed);

}  // namespace testsupport
