/*
 * Scans the machine's disks by running the disk utility once for the list and then once per disk
 * and per partition kept from it. Each description goes through the static builders, and the
 * finished records are sorted for display. A failed run or unreadable output drops just the item
 * it concerns, except that without the list the result is empty.
 */
#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"

#include <algorithm>
#include <system_error>

#include "FerrowCore/Engine/DiskUtilityValues.hpp"
#include "HostPlatform/LocalizedCompare.hpp"
#include "VyraKit/System/VyraProcessError.hpp"

namespace ferrow {
namespace {

// Stable, so disks equal on every key keep the order the disk utility listed them in.
void sortInDiskOrder(std::vector<PhysicalDiskInfo>& disks) {
    // The keys apply in turn. An external physical disk4, a non-internal disk5 that is not
    // external physical and an internal disk0 come out as disk4, disk5, disk0.
    std::stable_sort(disks.begin(), disks.end(), [](const PhysicalDiskInfo& a, const PhysicalDiskInfo& b) {
        if (a.isExternalPhysical() != b.isExternalPhysical()) return a.isExternalPhysical();
        if (a.isInternal != b.isInternal) return !a.isInternal;
        return host::localizedStandardCompare(a.id, b.id) < 0;
    });
}

// Folds a non-zero exit and both kinds of start error into one empty result, so a scan can skip
// the item. Exceptions of other types still reach the caller.
std::optional<vyra::VyraProcessResult> runQuietly(const DiskUtilityTool& tool,
                                                  const std::vector<std::string>& arguments) {
    try {
        auto result = tool.run(arguments);
        if (result.exitCode != 0) return std::nullopt;
        return result;
    } catch (const std::system_error&) {
        return std::nullopt;
    } catch (const vyra::VyraProcessError&) {
        return std::nullopt;
    }
}

}  // namespace

DiskDiscoveryEngine::DiskDiscoveryEngine() : DiskDiscoveryEngine(DiskUtilityTool::system()) {}

DiskDiscoveryEngine::DiskDiscoveryEngine(std::shared_ptr<const DiskUtilityTool> tool) : tool_(std::move(tool)) {}

std::optional<host::PlistDictionary> DiskDiscoveryEngine::describe(const std::string& identifier) const {
    const auto result = runQuietly(*tool_, {"info", "-plist", identifier});
    if (!result) return std::nullopt;
    auto document = diskutil::parseDocument(result->stdout);
    if (!document || document->dict() == nullptr) return std::nullopt;
    // Returned as a copy, because the parsed document that owns the dictionary ends with this
    // call.
    return *document->dict();
}

std::vector<PhysicalDiskInfo> DiskDiscoveryEngine::scanAllDisks() const {
    if (!tool_->isAvailable()) return {};
    const auto list = runQuietly(*tool_, {"list", "-plist"});
    if (!list) return {};
    const auto document = diskutil::parseDocument(list->stdout);
    if (!document) return {};

    std::vector<PhysicalDiskInfo> disks;
    // Both parsing steps read the same parsed document, so disks and partitions come from one
    // moment's list.
    for (const auto& wholeDisk : parseWholeDiskIdentifiers(*document)) {
        const auto description = describe(wholeDisk);
        if (!description) continue;

        std::vector<DiskVolumeInfo> volumes;
        for (const auto& identifier : parsePartitionIdentifiers(*document, wholeDisk)) {
            const auto partition = describe(identifier);
            if (!partition) continue;
            if (auto volume = buildVolumeInfo(*partition, wholeDisk)) volumes.push_back(std::move(*volume));
        }
        // A disk formatted as a whole, without a partition table, is its own one volume.
        if (volumes.empty() && !description->string("MountPoint").value_or("").empty()) {
            // The disk's own description serves as the volume's, so both records carry the same
            // identifier.
            if (auto volume = buildVolumeInfo(*description, wholeDisk)) volumes.push_back(std::move(*volume));
        }
        // The volumes are moved away here, so the check for an empty list has to come first.
        if (auto disk = buildPhysicalDiskInfo(*description, std::move(volumes))) disks.push_back(std::move(*disk));
    }
    sortInDiskOrder(disks);
    return disks;
}

}  // namespace ferrow
