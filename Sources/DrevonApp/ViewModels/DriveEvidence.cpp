/*
 * Picks, from results gathered across drives, those that belong to one drive, and filters that
 * drive's attributes for display. The record and report lookups return a copy of the first match,
 * so they give the newest one only if the caller passes the list newest first. Paths are settled
 * by asking which drive among all the reports owns them, which is why the whole list travels along
 * with the drive in question. Nothing is kept between calls.
 */
#include "DrevonApp/ViewModels/DriveEvidence.hpp"

#include <algorithm>

#include "DrevonApp/ViewModels/SurfaceScanJobs.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::app::DriveEvidence {

namespace {

// "disk4", "disk4s2" or "/dev/disk4s2" of the drive disk4; never "disk41s2".
bool namesDriveOrPartition(std::string_view target, const DriveDiagnosticReport& drive) {
    // The partition is dropped before comparing: "disk4s2" is rebuilt as "disk4" and equals that
    // drive's id, while "disk41s2" becomes "disk41" and doesn't. A target that can't be parsed as
    // a disk alias matches no drive here.
    const auto alias = host::parseDiskAlias(host::withoutDevicePrefix(target));
    return alias && host::DiskAliasName{alias->disk, std::nullopt}.text() == drive.id;
}

bool liesOnDrive(std::string_view path, const DriveDiagnosticReport& drive,
                 const std::vector<DriveDiagnosticReport>& reports) {
    return owningDriveID(path, reports) == drive.id;
}

}  // namespace

std::optional<SurfaceScanRecord> latestSurfaceRecord(const DriveDiagnosticReport& drive,
                                                     const std::vector<SurfaceScanRecord>& newestFirst) {
    const auto key = DriveBaselineSnapshot::stableDriveKey(drive);
    const auto found = std::ranges::find_if(newestFirst, [&](const SurfaceScanRecord& record) {
        // Either match is enough and list order decides, so a newer record that shares only the
        // identifier is chosen over an older one with the stable key.
        return record.driveKey == key || record.diskID == drive.id;
    });
    return found == newestFirst.end() ? std::nullopt : std::optional(*found);
}

std::optional<VolumeVerifyReport> latestVerifyReport(const DriveDiagnosticReport& drive,
                                                     const std::vector<DriveDiagnosticReport>& reports,
                                                     const std::vector<VolumeVerifyReport>& newestFirst) {
    const auto& volumes = drive.physicalDisk.volumes;
    const auto found = std::ranges::find_if(newestFirst, [&](const VolumeVerifyReport& report) {
        const auto& target = report.targetIdentifier;
        // A target may be stored as a volume id, a disk or partition name, or a path, so each form
        // is tried in turn; the path lookup runs only when the first two fail.
        return std::ranges::find(volumes, target, &ferrow::DiskVolumeInfo::id) != volumes.end() ||
               namesDriveOrPartition(target, drive) || liesOnDrive(target, drive, reports);
    });
    return found == newestFirst.end() ? std::nullopt : std::optional(*found);
}

std::optional<DataConsistencyResult> consistencyResultOf(const DriveDiagnosticReport& drive,
                                                         const std::vector<DriveDiagnosticReport>& reports,
                                                         const std::optional<DataConsistencyResult>& result,
                                                         const std::filesystem::path& home) {
    if (!result || !liesOnDrive(result->targetPath, drive, reports)) return std::nullopt;
    const auto& path = result->targetPath;
    // Read-only checks aimed at the system volume read the home folder; the rest of "/" is no evidence.
    if (drive.physicalDisk.containsBootVolume && host::pathIsInside(path, home.string())) return result;
    // Every absolute path lies inside "/", so counting that mount point would accept any folder.
    // With volumes at "/" and "/mnt/data", a check of "/mnt/data/photos" is kept and one of "/usr"
    // dropped. Volumes that have no mount point, or an empty one, can't vouch for a path.
    const bool belowOwnVolume = std::ranges::any_of(drive.physicalDisk.volumes, [&](const auto& volume) {
        return volume.mountPoint && !volume.mountPoint->empty() && *volume.mountPoint != "/" &&
               host::pathIsInside(path, *volume.mountPoint);
    });
    return belowOwnVolume ? result : std::nullopt;
}

std::vector<SmartAttributeItem> filteredAttributes(const DriveDiagnosticReport& drive, std::string_view query,
                                                   bool warningsOnly) {
    // A query of blanks trims to an empty needle, which lets every attribute through the text
    // test; the severity test still applies.
    const auto needle = host::lowercased(host::trimmingWhitespaceAndNewlines(query));
    const auto contains = [&](const std::string& text) {
        return host::lowercased(text).find(needle) != std::string::npos;
    };
    std::vector<SmartAttributeItem> shown;
    std::ranges::copy_if(drive.attributes, std::back_inserter(shown), [&](const SmartAttributeItem& attribute) {
        if (warningsOnly && attribute.severity == SmartAttributeSeverity::ok) return false;
        return needle.empty() || contains(attribute.nameTR) || contains(attribute.nameEN) ||
               contains(attribute.code) || contains(attribute.formattedValue);
    });
    return shown;
}

}  // namespace drevon::app::DriveEvidence
