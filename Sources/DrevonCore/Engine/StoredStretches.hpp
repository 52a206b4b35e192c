#pragma once
// The parts of a file that lie on its medium. A sparse file's holes read back as zeros without any read of the
// medium, so the file scans read, count and map only the stretches the file system stores.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "DrevonCore/Models/SurfaceScanModels.hpp"

namespace drevon {

// The first stored stretch at or after `offset`; none when only holes follow.
std::optional<SurfaceByteRange> nextStoredStretch(int fd, std::uint64_t offset);

// The bytes the file keeps on its medium.
std::uint64_t storedBytes(int fd);

// The same for the file at `path`, which is only opened to be asked; `size` when it cannot be opened, so a file
// the scan cannot read keeps its whole place.
std::uint64_t storedBytes(const std::filesystem::path& path, std::uint64_t size);

}  // namespace drevon
