/*
 * Turns the disk a user typed into the drive reports a command works on, or into a refusal that
 * ends the process. A target is normalised first, then matched by exact text against the reports
 * of a full inspection. When nothing matches, inspectPhysicalDrives passes the name to
 * refuseUnmatchedDrive, which lists the disks anew to say what the name stands for. The last
 * functions tell disk names from mount points, and volumeTarget has to run before namesDisk for a
 * relative folder to count as a path.
 */
#include "DrevonCLI/DriveInspection.hpp"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCore/Engine/DriveLoggedKernelErrors.hpp"
#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/Linux/CommandProbeWait.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon::cli {

SmartMonitorSettings inspectionSettings() { return SmartMonitorSettings(55, 68, 80, false, 15, false, false, true); }

std::vector<DriveDiagnosticReport> reportsNamed(std::vector<DriveDiagnosticReport> reports,
                                                const std::string& identifier) {
    // Filters the vector it was given by value, so callers move theirs in; the order of the
    // remaining reports is kept.
    std::erase_if(reports, [&](const DriveDiagnosticReport& report) { return report.id != identifier; });
    return reports;
}

std::vector<DriveDiagnosticReport> inspectDrives(const std::optional<std::string>& target) {
    // All drives are inspected even when one is named: the target only filters the finished
    // reports.
    auto reports = SmartDiagnosticsEngine().inspectAllDrives(inspectionSettings());
    if (!target) return reports;
    return reportsNamed(std::move(reports), normalizedDiskIdentifier(*target));
}

std::vector<DriveDiagnosticReport> inspectPhysicalDrives(std::string_view command,
                                                         const std::optional<std::string>& target,
                                                         const std::function<void()>& beforeRefusing) {
    auto reports = inspectDrives();
    // Without a target an empty list is a valid result and is returned, not refused.
    if (!target) return reports;
    const auto identifier = normalizedDiskIdentifier(*target);
    reports = reportsNamed(std::move(reports), identifier);
    if (reports.empty()) {
        if (beforeRefusing) beforeRefusing();
        // The normalised name is for the lookup, the trimmed one for the message, so the user sees
        // the word they typed.
        refuseUnmatchedDrive(command, identifier, host::trimmingWhitespaceAndNewlines(*target));
    }
    return reports;
}

void refuseSecondDisk(std::string_view command, const CommandArguments& args) {
    const auto words = args.words();
    if (words.size() < 2) return;
    printErrorLine(fmt::format("drevon {} takes one disk, and {} is a second: run it once for each.", command, words[1]));
    exitWithStatus(2);
}

std::future<KernelLogScan> kernelLogBesideInspection() {
    // The async policy starts the scan on its own thread at once; the default policy could defer
    // it until get(). Dropping the future blocks until the scan ends, and an exception from the
    // scan surfaces at get().
    return std::async(std::launch::async, [] {
        return KernelDriverTelemetryReader().scanKernelDiskErrorLog(kDriveKernelLogHours, kDriveKernelLogEventsListed);
    });
}

void refuseUnmatchedDrive(std::string_view command, const std::string& identifier, std::string_view typed) {
    // The name is looked for among every disk, images included, which a command that shows drives alone did
    // not read: this program and the disk list it runs look at the machine again, about this one disk.
    host::waitForOneDisk(identifier);
    const host::HeldDiskLook everyDisk;
    const auto disk = listedDiskNamed(identifier);
    // listedDiskNamed matches on the whole disk alone, so the partition has to be checked here.
    // With only disk2s1 on disk2, the name disk2s9 still finds disk2 but equals neither its id nor
    // a volume's, and is refused as unknown.
    const bool named = disk && (disk->id == identifier ||
                                std::any_of(disk->volumes.begin(), disk->volumes.end(),
                                            [&](const auto& volume) { return volume.id == identifier; }));
    // This exit also covers an empty `disk`, which the lines below dereference.
    if (!named) exitWithUnknownDisk(typed);
    const auto what = disk->isDiskImage ? "a disk image" : "not a physical drive";
    printErrorLine(fmt::format("{} is {}: drevon {} covers physical drives only.", host::shownDevicePath(identifier),
                               what, command));
    exitWithStatus(2);
}

std::vector<ferrow::PhysicalDiskInfo> listedDisks() { return SmartDiagnosticsEngine().listedDisks(); }

std::optional<ferrow::PhysicalDiskInfo> listedDiskNamed(const std::string& identifier) {
    const auto name = host::parseDiskAlias(identifier);
    if (!name) return std::nullopt;
    // Drops the partition, so disk2s1 is looked up as disk2.
    const auto wholeDisk = host::DiskAliasName{name->disk, std::nullopt}.text();
    for (auto& disk : listedDisks()) {
        if (disk.id == wholeDisk) return std::move(disk);
    }
    return std::nullopt;
}

// A bare word such as usb counts as a disk here, even if a folder has that name.
bool namesDisk(const std::string& target) { return !target.starts_with("/") || target.starts_with("/dev/"); }

std::string volumeTarget(const std::string& typed) {
    auto target = host::trimmingWhitespaceAndNewlines(typed);
    if (target.starts_with("/dev/") || target.empty()) return target;
    // The error code keeps a missing or unreadable path from throwing; it then simply counts as no
    // folder.
    std::error_code unreadable;
    const bool folder = std::filesystem::is_directory(target, unreadable);
    // A bare name is a disk unless a folder of that name is here and it is no disk's name.
    if (!target.starts_with("/") && target.find('/') == std::string::npos &&
        (!folder || host::matchesDiskIdentifierPattern(target))) {
        return target;
    }
    if (!folder) {
        // A mount point of a simulated machine is no folder here: only its trailing slashes go.
        while (target.size() > 1 && target.ends_with('/')) target.pop_back();
        return target;
    }
    // Resolves links and dots as well: ./usb typed in /media becomes /media/usb when no link is
    // involved. If that fails, the trimmed text is returned as it was.
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(target, unreadable), unreadable);
    return unreadable ? target : resolved.string();
}

bool isMountPoint(const std::string& path) {
    const auto volume = host::volumeInfo(path);
    // The comparison is by exact text, so a trailing slash would make it fail; volumeTarget
    // removes those beforehand.
    return volume && volume->mountPoint == path;
}

}  // namespace drevon::cli
