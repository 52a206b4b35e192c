#include "PelorinCore/Engine/ClusterDirectoryWalk.hpp"

#include <fmt/format.h>

#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"

namespace pelorin::DeletedEntryScan {

void deliverDeletedClusterFile(VolumeScanContext& volume, std::optional<std::uint64_t> firstClusterInVolume,
                               const DeletedClusterFile& file) {
    const auto position = volume.onSource(firstClusterInVolume);
    if (!position || !volume.holds(*position, static_cast<std::uint64_t>(file.length))) return;
    volume.deliver({
        .name = file.name,
        .relativePath = file.relativePath,
        .byteOffset = *position,
        .byteLength = file.length,
        .extents = std::nullopt,
        .modifiedAt = FATDeletedEntryScanner::decodeDOSTimestamp(file.dosTime, file.dosDate),
        .notes = fmt::format("{} Deleted Entry (Original Filename \u00B7 Cluster #{})", file.fileSystem,
                             file.firstCluster),
    });
}

}  // namespace pelorin::DeletedEntryScan
