/*
 * Turns one deleted file into a result item and hands it to the volume scan, with notes that name
 * its file system and first cluster.
 */
#include "PelorinCore/Engine/ClusterDirectoryWalk.hpp"

#include <fmt/format.h>

#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"

namespace pelorin::DeletedEntryScan {

void deliverDeletedClusterFile(VolumeScanContext& volume, std::uint64_t position, const DeletedClusterFile& file,
                               std::uint64_t recordedLength, RescueIntegrity integrity) {
    std::string notes =
        fmt::format("{} Deleted Entry (Original Filename \u00B7 Cluster #{})", file.fileSystem, file.firstCluster);
    const auto kept = static_cast<std::uint64_t>(file.length);
    // The caller has already cut file.length to what fits: 6000 kept of 10000 recorded adds the
    // remark, equal values add none. A negative length would convert to a huge number and suppress
    // it.
    if (kept < recordedLength) {
        notes += fmt::format(" \u2014 {} of {} bytes lie inside the volume", kept, recordedLength);
    }
    volume.deliver({
        .name = file.name,
        .relativePath = file.relativePath,
        .byteOffset = position,
        .byteLength = file.length,
        .extents = std::nullopt,
        .modifiedAt = FATDeletedEntryScanner::decodeDOSTimestamp(file.dosTime, file.dosDate),
        .notes = std::move(notes),
        .integrity = integrity,
    });
}

}  // namespace pelorin::DeletedEntryScan
