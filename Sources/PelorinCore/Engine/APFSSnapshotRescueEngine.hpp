#pragma once
// Rescue through the local snapshots a volume keeps: list them with the backup tool, mount one
// read-only with administrator rights, compare a folder of it with the live folder, unmount it.
// Nothing here writes to a snapshot or to what it compares; only the mount folder and the
// read-only mount are created.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PelorinCore/Models/APFSSnapshotInfo.hpp"
#include "PelorinCore/Models/SnapshotDiffEntry.hpp"
#include "VyraKit/System/ExternalToolRunner.hpp"

namespace pelorin {

class APFSSnapshotRescueEngine {
public:
    APFSSnapshotRescueEngine();
    explicit APFSSnapshotRescueEngine(std::shared_ptr<const vyra::ExternalToolRunner> tools);

    // Newest first. Never fails: a listing that cannot run contributes nothing.
    std::vector<APFSSnapshotInfo> listSnapshots(const std::string& forMountPoint) const;

    // One listing's standard output, for the path it was run for; newest first, undated last.
    static std::vector<APFSSnapshotInfo> parseTmutilOutput(const std::string& output,
                                                           const std::string& volumeMountPoint);

    // Two shell lines: make the target folder, then mount the snapshot there read-only.
    static std::string buildReadOnlyMountScript(const APFSSnapshotInfo& snapshot, const std::string& mountTarget);
    static std::string buildUnmountScript(const std::string& mountTarget);

    // Returns the target once the snapshot is mounted there. Throws RecoverySafetyError::InvalidPath
    // with the script's error text when it fails or the user refuses; a tool that cannot be started
    // throws as the runner does.
    std::string mountSnapshotReadOnlyWithElevation(const APFSSnapshotInfo& snapshot,
                                                   const std::string& mountTarget) const;
    // Never fails; an empty or missing target runs nothing.
    void unmountSnapshot(const std::string& mountTarget) const;

    // Files of the snapshot folder that are gone from, or differ in, the live folder: deleted ones
    // first, larger ones first within each status. The walk stops at `maxEntries` entries.
    std::vector<SnapshotDiffEntry> diffSnapshotFolder(const std::string& snapshotID,
                                                      const std::string& snapshotDirectory,
                                                      const std::string& liveDirectory,
                                                      std::int64_t maxEntries) const;

private:
    std::shared_ptr<const vyra::ExternalToolRunner> tools_;
};

}  // namespace pelorin
