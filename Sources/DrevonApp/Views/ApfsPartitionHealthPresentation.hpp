#pragma once
// How the APFS container card presents a drive's container: its header chips, the free space as wear-levelling
// headroom, the volumes and the local snapshot timestamps it lists.

#include <span>
#include <string>
#include <vector>

#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon::app {

std::string apfsCardTitle(vyra::VyraLanguage language);
// FileVault and snapshots always; purgeable space from one byte.
std::vector<TelemetryChip> apfsContainerChips(const PartitionContainerHealth& container, vyra::VyraLanguage language);

struct ContainerHeadroom {
    std::string text;
    // Used share of the bar, 0…1.
    double usedFraction = 0;
    // Below 10 % free of a container whose capacity is known.
    bool isLow = false;
};
ContainerHeadroom containerHeadroom(const PartitionContainerHealth& container, vyra::VyraLanguage language);

// The first six volumes, in list order.
std::span<const APFSVolumeHealthItem> shownApfsVolumes(const PartitionContainerHealth& container);
// "disk3s1 · 245.10 GB"
std::string apfsVolumeDetail(const APFSVolumeHealthItem& volume);

// Counts every listed timestamp, though only the first twelve are shown.
std::string snapshotDisclosureLabel(const PartitionContainerHealth& container, vyra::VyraLanguage language);
std::vector<std::string> shownSnapshotLines(const PartitionContainerHealth& container);

}  // namespace drevon::app
