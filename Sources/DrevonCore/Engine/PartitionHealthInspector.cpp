/*
 * Runs the disk utility for an APFS listing and the backup tool for the snapshots of "/", then
 * folds both into one record per physical disk. inspectAllContainers does the outside work:
 * without a usable listing it returns an empty map, while a failed snapshot listing or volume
 * lookup only leaves those values empty or zero. parseAPFSListPlist, parseLocalSnapshots and
 * measureBootPurgeableBytes are static and work from their arguments alone, so they can be run on
 * saved output without starting a tool.
 */
#include "DrevonCore/Engine/PartitionHealthInspector.hpp"

#include <algorithm>
#include <exception>

#include "DrevonCore/Engine/DiskIdentifierPrefix.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "HostPlatform/ToolPaths.hpp"

namespace drevon {
namespace {

constexpr const char* kDiskUtility = "/usr/sbin/diskutil";
constexpr const char* kBackupTool = "/usr/bin/tmutil";
constexpr std::string_view kSnapshotMarker = "com.apple.TimeMachine.";

// A missing or negative number becomes 0, so sizes can be compared and reported without further
// checks.
std::int64_t nonNegative(std::optional<std::int64_t> value) { return std::max<std::int64_t>(value.value_or(0), 0); }

// Elements that are not strings are dropped, so the result can be shorter than the array; a null
// array gives an empty list.
std::vector<std::string> texts(const host::PlistArray* array) {
    std::vector<std::string> result;
    if (!array) return result;
    for (const auto& value : *array) {
        if (auto text = value.string()) result.push_back(std::move(*text));
    }
    return result;
}

// The designated store wins over the list, and of the list only the first entry is looked at. An
// empty result means no store was named.
std::string physicalStoreOf(const host::PlistDictionary& container) {
    if (auto designated = container.string("DesignatedPhysicalStore")) return *designated;
    if (const auto* stores = container.array("PhysicalStores"); stores && !stores->empty()) {
        if (const auto* first = stores->front().dict()) return first->string("DeviceIdentifier").value_or("");
    }
    return {};
}

APFSVolumeHealthItem volumeItem(const host::PlistDictionary& volume) {
    std::string id = volume.string("DeviceIdentifier").value_or("");
    // An unnamed volume is shown by its identifier. This has to come before `id` is moved into the
    // item below.
    std::string name = volume.string("Name").value_or(id);
    return {std::move(id),
            std::move(name),
            texts(volume.array("Roles")),
            nonNegative(volume.integer("CapacityInUse")),
            volume.boolean("Encryption").value_or(false),
            volume.boolean("FileVault").value_or(false),
            volume.boolean("Locked").value_or(false)};
}

// The container's own disk, from its reference or else from any of its volumes.
bool holdsVolume(const std::optional<std::string>& containerReference, const std::vector<APFSVolumeHealthItem>& volumes,
                 const std::string& volumeID) {
    const auto volumeDisk = leadingWholeDiskID(volumeID);
    // Without this check an identifier that yields no disk would compare equal to a volume whose
    // identifier yields none either.
    if (!volumeDisk) return false;
    if (containerReference && leadingWholeDiskID(*containerReference) == volumeDisk) return true;
    return std::any_of(volumes.begin(), volumes.end(),
                       [&](const auto& item) { return leadingWholeDiskID(item.id) == volumeDisk; });
}

}  // namespace

PartitionHealthInspector::PartitionHealthInspector()
    : PartitionHealthInspector(ExternalToolRunner::system(),
                               [](const std::filesystem::path& path) { return host::volumeInfo(path); }) {}

// `tools` must not be null: the inspection calls through it without a check.
PartitionHealthInspector::PartitionHealthInspector(std::shared_ptr<const ExternalToolRunner> tools, VolumeLookup volumes)
    : tools_(std::move(tools)), volumes_(std::move(volumes)) {}

std::map<std::string, PartitionContainerHealth> PartitionHealthInspector::inspectAllContainers(
    const std::optional<std::string>& bootVolumeID) const {
    const auto diskUtility = host::toolPath(kDiskUtility);
    if (!tools_->isExecutableFile(diskUtility)) return {};
    vyra::VyraProcessResult listing;
    try {
        listing = tools_->run(diskUtility, {"apfs", "list", "-plist"});
    } catch (const std::exception&) {
        return {};
    }
    if (listing.exitCode != 0) return {};
    // Asked only after the APFS listing has succeeded, as without containers there is nothing to
    // attach the snapshots to.
    const auto snapshots = listBootLocalSnapshots();
    std::optional<host::VolumeInfo> root;
    try {
        root = volumes_("/");
    } catch (const std::exception&) {
        // A volume that cannot be asked has nothing purgeable to report.
    }
    // A view into `listing`, which has to outlive the parse.
    const std::string_view bytes(reinterpret_cast<const char*>(listing.stdout.data()), listing.stdout.size());
    return parseAPFSListPlist(bytes, static_cast<std::int64_t>(snapshots.size()), snapshots,
                              measureBootPurgeableBytes(root), bootVolumeID);
}

std::map<std::string, PartitionContainerHealth> PartitionHealthInspector::parseAPFSListPlist(
    std::string_view data, std::int64_t bootSnapshotCount, const std::vector<std::string>& bootSnapshotDates,
    std::int64_t bootPurgeableBytes, const std::optional<std::string>& bootVolumeID) {
    std::map<std::string, PartitionContainerHealth> result;
    // `top` and `containers` point into `document`, so it must stay in scope for the whole
    // function.
    const auto document = host::parsePropertyList(data);
    const auto* top = document ? document->dict() : nullptr;
    const auto* containers = top ? top->array("Containers") : nullptr;
    if (!containers) return result;
    // One container that is not a dictionary rejects the whole listing; the loop below
    // dereferences each dictionary relying on this.
    if (!std::all_of(containers->begin(), containers->end(), [](const auto& value) { return value.dict() != nullptr; }))
        return result;

    for (const auto& value : *containers) {
        const auto& container = *value.dict();
        const auto physicalDisk = leadingWholeDiskID(physicalStoreOf(container));
        if (!physicalDisk) continue;
        const auto reference = container.string("ContainerReference");
        const std::int64_t ceiling = nonNegative(container.integer("CapacityCeiling"));
        // A later container replaces the stored one only when it is strictly larger. With ceilings
        // of 500, 500 and 900 on one disk the first is stored, the second skipped and the third
        // takes its place.
        if (const auto existing = result.find(*physicalDisk);
            existing != result.end() && existing->second.capacityTotalBytes >= ceiling)
            continue;

        std::vector<APFSVolumeHealthItem> volumes;
        bool hasSystemOrData = false;
        bool hasFileVault = false;
        if (const auto* listed = container.array("Volumes")) {
            for (const auto& entry : *listed) {
                const auto* volume = entry.dict();
                // Unlike a malformed container, a malformed volume is passed over and the rest
                // still count.
                if (!volume) continue;
                volumes.push_back(volumeItem(*volume));
                // The reference holds only until the next push_back, which may move the items.
                const auto& roles = volumes.back().roles;
                hasSystemOrData = hasSystemOrData || std::any_of(roles.begin(), roles.end(), [](const auto& role) {
                                      return role == "System" || role == "Data";
                                  });
                hasFileVault = hasFileVault || volumes.back().isFileVault;
            }
        }
        // Snapshots and purgeable space are facts of "/"; another disk's system volume must not
        // wear them.
        const bool holdsBoot = hasSystemOrData && bootVolumeID && holdsVolume(reference, volumes, *bootVolumeID);
        // Assigns rather than inserts, because a smaller container may already sit under this key.
        // `volumes` is moved away here, so `holdsBoot` has to be settled before. The snapshot
        // count is never below the number of dates: a count of 0 with three dates gives 3.
        result.insert_or_assign(
            *physicalDisk,
            PartitionContainerHealth(
                *physicalDisk, reference, ceiling, nonNegative(container.integer("CapacityFree")),
                holdsBoot ? std::max<std::int64_t>(bootPurgeableBytes, 0) : 0, std::move(volumes),
                holdsBoot ? std::max(bootSnapshotCount, static_cast<std::int64_t>(bootSnapshotDates.size())) : 0,
                holdsBoot ? bootSnapshotDates : std::vector<std::string>{}, hasFileVault));
    }
    return result;
}

// Takes what follows the marker on each line that has it; headings and the empty piece inside
// "\r\n" have none and fall out. "com.apple.TimeMachine.X.local " gives "X".
std::vector<std::string> PartitionHealthInspector::parseLocalSnapshots(std::string_view output) {
    std::vector<std::string> stamps;
    std::size_t start = 0;
    // After a final line break `start` equals the size, where substr still gives an empty view and
    // the loop then ends.
    while (start <= output.size()) {
        const auto end = output.find_first_of("\r\n", start);
        const auto line = output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (const auto marker = line.find(kSnapshotMarker); marker != std::string_view::npos) {
            std::string stamp(line.substr(marker + kSnapshotMarker.size()));
            // Erases each occurrence; the search resumes at the same place because the following
            // text has moved up to it.
            for (auto at = stamp.find(".local"); at != std::string::npos; at = stamp.find(".local", at))
                stamp.erase(at, 6);
            const auto last = stamp.find_last_not_of(" \t");
            stamp.erase(last == std::string::npos ? 0 : last + 1);
            stamps.push_back(std::move(stamp));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Compares as text, which gives newest first as long as the stamps run from the largest unit
    // of time to the smallest at fixed widths.
    std::stable_sort(stamps.begin(), stamps.end(), std::greater<>());
    return stamps;
}

// With 100 bytes available and 130 for important work the result is 30; with 90 for important work
// it is 0. A negative available value counts as 0 and so cannot inflate the difference.
std::int64_t PartitionHealthInspector::measureBootPurgeableBytes(const std::optional<host::VolumeInfo>& volume) {
    if (!volume) return 0;
    const std::int64_t available = std::max<std::int64_t>(volume->availableBytes, 0);
    return volume->importantAvailableBytes > available ? volume->importantAvailableBytes - available : 0;
}

// Every failure caught here ends in an empty list, which the caller cannot tell from a volume
// without snapshots.
std::vector<std::string> PartitionHealthInspector::listBootLocalSnapshots() const {
    const auto backupTool = host::toolPath(kBackupTool);
    if (!tools_->isExecutableFile(backupTool)) return {};
    try {
        const auto result = tools_->run(backupTool, {"listlocalsnapshots", "/"});
        if (result.exitCode != 0) return {};
        return parseLocalSnapshots(result.stdoutString());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace drevon
