#include "PelorinCore/Engine/ClusterDirectoryWalk.hpp"

#include <fmt/format.h>

#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"

namespace pelorin::DeletedEntryScan {

void deliverDeletedClusterFile(VolumeScanContext& volume, std::uint64_t position, const DeletedClusterFile& file,
                               RescueIntegrity integrity) {
    volume.deliver({
        .name = file.name,
        .relativePath = file.relativePath,
        .byteOffset = position,
        .byteLength = file.length,
        .extents = std::nullopt,
        .modifiedAt = FATDeletedEntryScanner::decodeDOSTimestamp(file.dosTime, file.dosDate),
        .notes = fmt::format("{} Deleted Entry (Original Filename \u00B7 Cluster #{})", file.fileSystem,
                             file.firstCluster),
        .integrity = integrity,
    });
}

}  // namespace pelorin::DeletedEntryScan
