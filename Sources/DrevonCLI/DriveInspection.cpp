#include "DrevonCLI/DriveInspection.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"
#include "PelorinCore/Engine/FastDiskDiscoveryService.hpp"

namespace drevon::cli {

SmartMonitorSettings inspectionSettings() { return SmartMonitorSettings(55, 68, 80, false, 15, false, false, true); }

std::vector<DriveDiagnosticReport> inspectDrives(const std::optional<std::string>& target) {
    auto reports = SmartDiagnosticsEngine().inspectAllDrives(inspectionSettings());
    if (target) {
        const auto identifier = normalizedDiskIdentifier(*target);
        std::erase_if(reports, [&](const DriveDiagnosticReport& report) { return report.id != identifier; });
    }
    return reports;
}

std::vector<DriveDiagnosticReport> inspectPhysicalDrives(std::string_view command,
                                                         const std::optional<std::string>& target) {
    auto reports = inspectDrives(target);
    if (target && reports.empty()) refuseDiskImage(command, *target);
    return reports;
}

void refuseDiskImage(std::string_view command, const std::string& target) {
    const auto disk = listedDiskNamed(target);
    if (!disk || !disk->isDiskImage) return;
    printErrorLine(fmt::format("{} is a disk image: drevon {} covers physical drives only.",
                               normalizedDiskIdentifier(target), command));
    exitWithStatus(2);
}

std::vector<ferrow::PhysicalDiskInfo> listedDisks() { return pelorin::FastDiskDiscoveryService().scanAllDisks(); }

std::optional<ferrow::PhysicalDiskInfo> listedDiskNamed(const std::string& target) {
    const auto identifier = normalizedDiskIdentifier(target);
    const auto name = host::parseDiskAlias(identifier);
    if (!name) return std::nullopt;
    const auto wholeDisk = host::DiskAliasName{name->disk, std::nullopt}.text();
    for (auto& disk : listedDisks()) {
        if (disk.id == wholeDisk) return std::move(disk);
    }
    return std::nullopt;
}

bool namesDisk(const std::string& target) { return !target.starts_with("/") || target.starts_with("/dev/"); }

bool isMountPoint(const std::string& path) {
    const auto volume = host::volumeInfo(path);
    return volume && volume->mountPoint == path;
}

}  // namespace drevon::cli
