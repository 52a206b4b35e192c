#pragma once
// The APFS containers of the machine per physical disk: capacity, free space, volumes with their
// roles and lock state, and for the container of the running system its local snapshots and
// purgeable space. Read from the disk utility's APFS listing and the snapshot listing of "/".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Engine/ExternalToolRunner.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon {

class PartitionHealthInspector {
public:
    using VolumeLookup = std::function<std::optional<host::VolumeInfo>(const std::filesystem::path&)>;

    // The system tools and this process's volume values.
    PartitionHealthInspector();
    PartitionHealthInspector(std::shared_ptr<const ExternalToolRunner> tools, VolumeLookup volumes);

    // Keyed by physical disk (disk0). `bootVolumeID` is the device identifier of the volume the
    // system runs from, as the disk list names it: only the container holding it receives the
    // snapshots and purgeable space of "/". Empty when the listing cannot be had; never throws.
    std::map<std::string, PartitionContainerHealth> inspectAllContainers(
        const std::optional<std::string>& bootVolumeID) const;

    // Per physical disk the largest container (the first of equal size). The boot values go to the
    // container that holds `bootVolumeID` and has a "System" or "Data" volume.
    static std::map<std::string, PartitionContainerHealth> parseAPFSListPlist(
        std::string_view data, std::int64_t bootSnapshotCount, const std::vector<std::string>& bootSnapshotDates,
        std::int64_t bootPurgeableBytes, const std::optional<std::string>& bootVolumeID);

    // The snapshot stamps of the listing, newest first.
    static std::vector<std::string> parseLocalSnapshots(std::string_view output);

    // What the system may purge on the volume: important-work space above the plain free space.
    static std::int64_t measureBootPurgeableBytes(const std::optional<host::VolumeInfo>& volume);

private:
    std::vector<std::string> listBootLocalSnapshots() const;

    std::shared_ptr<const ExternalToolRunner> tools_;
    VolumeLookup volumes_;
};

}  // namespace drevon
