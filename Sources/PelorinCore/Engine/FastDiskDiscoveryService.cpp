/*
 * Runs the disk utility once for the list of disks, then asks a DiskArbitration session to
 * describe each whole disk and its partitions. The parsed list supplies the identifiers and,
 * through a map, the entries that fill gaps in a disk's description. Each disk's volumes are
 * collected before its own record is built, and the finished records are sorted at the end. A
 * failed or unparsable list gives an empty result, while a missing session hands the job to the
 * slower engine.
 */
#include "PelorinCore/Engine/FastDiskDiscoveryService.hpp"

#include <algorithm>
#include <map>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCore/Engine/DiskUtilityValues.hpp"
#include "HostPlatform/LocalizedCompare.hpp"
#include "PelorinCore/Engine/DiskDescriptionValues.hpp"

namespace pelorin {
namespace {

// Stable, so disks equal on every key keep their discovery order.
void sortInDiskOrder(std::vector<ferrow::PhysicalDiskInfo>& disks) {
    std::stable_sort(disks.begin(), disks.end(),
                     [](const ferrow::PhysicalDiskInfo& a, const ferrow::PhysicalDiskInfo& b) {
                         // A later key is consulted only when the earlier ones are equal. The last
                         // compares identifiers naturally, so "disk2" comes before "disk10".
                         if (a.isExternalPhysical() != b.isExternalPhysical()) return a.isExternalPhysical();
                         if (a.isDiskImage != b.isDiskImage) return !a.isDiskImage;
                         if (a.isInternal != b.isInternal) return !a.isInternal;
                         return host::localizedStandardCompare(a.id, b.id) < 0;
                     });
}

// A run that throws and one that exits with a nonzero code look the same to the caller: no result,
// with any output discarded.
std::optional<vyra::VyraProcessResult> listDisks(const ferrow::DiskUtilityTool& tool) {
    try {
        auto result = tool.run({"list", "-plist"});
        if (result.exitCode != 0) return std::nullopt;
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Each disk's entry of the list, by identifier.
std::map<std::string, host::PlistDictionary> listEntries(const host::PlistValue& document) {
    std::map<std::string, host::PlistDictionary> entries;
    const auto* root = document.dict();
    const auto* disks = root ? root->array("AllDisksAndPartitions") : nullptr;
    if (disks == nullptr) return entries;
    for (const auto& value : *disks) {
        const auto* entry = value.dict();
        // Entries without an identifier are left out, and of two with the same identifier the
        // first is kept.
        if (const auto id = entry ? entry->string("DeviceIdentifier") : std::nullopt) entries.emplace(*id, *entry);
    }
    return entries;
}

}  // namespace

FastDiskDiscoveryService::FastDiskDiscoveryService()
    : FastDiskDiscoveryService(ferrow::DiskUtilityTool::system(), host::createDiskArbitrationSession,
                               host::makeVolumeInfoSource()) {}

FastDiskDiscoveryService::FastDiskDiscoveryService(std::shared_ptr<const ferrow::DiskUtilityTool> diskUtility,
                                                   SessionFactory sessions,
                                                   std::shared_ptr<host::VolumeInfoSource> volumes)
    : diskUtility_(std::move(diskUtility)), sessions_(std::move(sessions)), volumes_(std::move(volumes)) {}

bool FastDiskDiscoveryService::hasFullDiskAccess() { return true; }

std::vector<ferrow::PhysicalDiskInfo> FastDiskDiscoveryService::scanAllDisks() const {
    if (!diskUtility_->isAvailable()) return {};
    const auto listed = listDisks(*diskUtility_);
    if (!listed) return {};
    const auto session = sessions_();
    // Checked after the list run, so a disk utility that cannot list disks ends the scan before
    // the slower engine is tried.
    if (!session) return ferrow::DiskDiscoveryEngine(diskUtility_).scanAllDisks();

    // Read once: a machine with many disks would otherwise parse the whole list again for each of them.
    const auto document = ferrow::diskutil::parseDocument(listed->stdout);
    if (!document) return {};
    const auto entries = listEntries(*document);
    std::vector<ferrow::PhysicalDiskInfo> disks;
    for (const auto& wholeDisk : ferrow::DiskDiscoveryEngine::parseWholeDiskIdentifiers(*document)) {
        const auto description = session->copyDescription(wholeDisk);
        // A whole disk without a description is left out together with its partitions, which are
        // not asked about.
        if (!description) continue;
        const auto entry = entries.find(wholeDisk);

        std::vector<ferrow::DiskVolumeInfo> volumes;
        for (const auto& identifier :
             ferrow::DiskDiscoveryEngine::parsePartitionIdentifiers(*document, wholeDisk)) {
            // A partition that cannot be described is skipped on its own; the disk and its other
            // volumes stay.
            if (const auto partition = session->copyDescription(identifier)) {
                volumes.push_back(buildVolumeInfo(identifier, wholeDisk, *partition, *volumes_));
            }
        }
        // A disk formatted as a whole, without partitions, is its own one volume.
        if (volumes.empty() && !descriptionvalues::volumePath(*description).empty()) {
            // The disk's identifier serves as both the volume's own and its whole disk's. This
            // also applies when partitions are listed but none could be described, provided the
            // disk itself has a volume path.
            volumes.push_back(buildVolumeInfo(wholeDisk, wholeDisk, *description, *volumes_));
        }
        // The list entry may be missing, hence the null pointer. Otherwise it points into the map,
        // which outlives the call.
        disks.push_back(buildPhysicalDiskInfo(wholeDisk, *description,
                                              entry == entries.end() ? nullptr : &entry->second, std::move(volumes)));
    }
    sortInDiskOrder(disks);
    return disks;
}

}  // namespace pelorin
