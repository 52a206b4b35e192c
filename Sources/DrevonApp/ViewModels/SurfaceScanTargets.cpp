/*
 * Decides what a surface scan reads and in which mode, from a typed path, the selected drive and
 * the drive reports. The functions keep no state; they look at the file system only to resolve
 * device nodes and to tell folders from other paths. File-based modes lead to a folder on a
 * mounted volume, the others to the drive's raw device.
 */
#include "DrevonApp/ViewModels/SurfaceScanTargets.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"

namespace drevon::app {

namespace {

namespace raw = pelorin::PrivilegedRawDeviceAccess;

// Goes into the boot set even when there are no reports or none is marked as holding the boot
// volume.
constexpr const char* alwaysBootDisk = "disk0";

bool isExternalWithoutBootVolume(const DriveDiagnosticReport& drive) {
    return !drive.physicalDisk.isInternal && !drive.physicalDisk.containsBootVolume;
}

// The error_code overload keeps a failed lookup from throwing; such a path simply counts as no
// folder.
bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::set<std::string> bootWholeDiskIDs(const std::vector<DriveDiagnosticReport>& reports) {
    std::set<std::string> ids{alwaysBootDisk};
    for (const auto& report : reports) {
        if (report.physicalDisk.containsBootVolume) ids.insert(report.id);
    }
    return ids;
}

// Resolves links before the lookup, so a link to a node finds the same alias as the node. If
// "/dev/sdb" has the alias "disk4", the result is "/dev/rdisk4". Paths outside /dev, raw paths,
// and nodes that are missing or have no alias come back as typed.
std::string aliasedSurfacePath(const std::string& path, const host::DiskAliasTable& aliases) {
    if (!path.starts_with("/dev/") || raw::isRawDiskDevicePath(path)) return path;
    std::error_code error;
    const auto node = std::filesystem::canonical(path, error);
    if (error) return path;
    const auto alias = aliases.aliasOf(node.string());
    return alias ? "/dev/r" + *alias : path;
}

// Typed "/dev/sdb" and scanned "/dev/rdisk4" give "/dev/sdb (disk4)"; when both are equal, the
// file name alone is enough.
std::string typedTargetName(const std::string& typed, const std::string& scanned) {
    auto scannedName = std::filesystem::path(scanned).filename().string();
    if (typed == scanned) return scannedName;
    // A disk goes by its alias beside the node, as everywhere: the raw node's "r" is no part of it.
    if (raw::isRawDiskDevicePath(scanned) && scannedName.starts_with("rdisk")) scannedName.erase(0, 1);
    return typed + " (" + scannedName + ")";
}

std::string surfaceScanFolder(const std::string& mountPoint, const std::filesystem::path& home) {
    return mountPoint == "/" ? home.string() : mountPoint;
}

// A typed path wins over the selected drive and ignores the mode. It carries no drive id, so the
// caller has to find the owner separately. Without a typed path or a drive there is no target.
std::optional<SurfaceScanTarget> resolveSurfaceTarget(const std::string& customPath, SurfaceScanMode mode,
                                                      const DriveDiagnosticReport* selectedDrive,
                                                      const std::set<std::string>& bootDiskIDs,
                                                      const std::filesystem::path& home) {
    if (!customPath.empty()) {
        const bool isDevice = raw::isRawDiskDevicePath(customPath);
        return SurfaceScanTarget{
            .path = customPath,
            .displayName = typedTargetName(customPath, customPath),
            .driveID = std::nullopt,
            .isRawDevice = isDevice,
            .isBootDisk = isDevice && raw::isProtectedBootDisk(customPath, bootDiskIDs),
            .fallbackPath = std::nullopt,
        };
    }
    if (selectedDrive == nullptr) return std::nullopt;
    if (!isFileBased(mode)) {
        return SurfaceScanTarget{
            .path = selectedDrive->physicalDisk.rawDevicePath(),
            .displayName = selectedDrive->displayName(),
            .driveID = selectedDrive->id,
            .isRawDevice = true,
            .isBootDisk = selectedDrive->physicalDisk.containsBootVolume,
            .fallbackPath = std::nullopt,
        };
    }
    return firstVolumeTarget(*selectedDrive, home);
}

// The fallback is set only where the home folder replaced the mount point: a volume at "/" gives
// the home folder with "/" as fallback, one at "/mnt/data" gives itself and none.
std::optional<SurfaceScanTarget> firstVolumeTarget(const DriveDiagnosticReport& drive,
                                                       const std::filesystem::path& home) {
    const auto volume = drive.firstMountedVolume();
    if (!volume || !volume->mountPoint) return std::nullopt;
    const auto folder = surfaceScanFolder(*volume->mountPoint, home);
    return SurfaceScanTarget{
        .path = folder,
        .displayName = volume->name,
        .driveID = drive.id,
        .isRawDevice = false,
        .isBootDisk = drive.physicalDisk.containsBootVolume,
        .fallbackPath = folder != *volume->mountPoint ? std::optional(*volume->mountPoint) : std::nullopt,
    };
}

// Changes the mode only when it does not suit the path. A path that does not exist is no folder,
// so it is treated like a device.
SurfaceScanMode modeForHandedOverTarget(SurfaceScanMode current, const std::string& path) {
    if (isFolder(path)) return isFileBased(current) ? current : SurfaceScanMode::volumeFiles;
    return isFileBased(current) ? SurfaceScanMode::quickZones : current;
}

// Internal and boot drives are steered to file scans. An external drive keeps its mode, unless
// that mode needs files and no volume is mounted.
SurfaceScanMode recommendedSurfaceMode(SurfaceScanMode current, const DriveDiagnosticReport* selectedDrive) {
    if (selectedDrive == nullptr) return current;
    if (!isExternalWithoutBootVolume(*selectedDrive)) {
        return isFileBased(current) ? current : SurfaceScanMode::volumeFiles;
    }
    return isFileBased(current) && !selectedDrive->firstMountedVolume() ? SurfaceScanMode::quickZones : current;
}

// A typed path decides alone, whatever drive is selected. Otherwise only an external drive without
// a boot or mounted volume gets the linear scan; no selection means files.
SurfaceScanMode deepSurfaceMode(const std::string& customPath, const DriveDiagnosticReport* selectedDrive) {
    if (!customPath.empty()) {
        return isFolder(customPath) ? SurfaceScanMode::deepVolumeFiles : SurfaceScanMode::fullLinear;
    }
    const bool rawOnly =
        selectedDrive != nullptr && isExternalWithoutBootVolume(*selectedDrive) && !selectedDrive->firstMountedVolume();
    return rawOnly ? SurfaceScanMode::fullLinear : SurfaceScanMode::deepVolumeFiles;
}

// Capping the start at 99 keeps start + 1 within 100, as std::clamp needs a lower bound no greater
// than the upper. So 40 to 10 becomes 40 to 41, and 99.5 to 20 becomes 99 to 100. Values that are
// not finite are replaced first, because clamp would let NaN through.
SurfaceScanRange clampedSurfaceRange(double startPercent, double endPercent) {
    const double start = std::isfinite(startPercent) ? std::clamp(startPercent, 0.0, 99.0) : 0.0;
    const double end = std::isfinite(endPercent) ? endPercent : 100.0;
    return {start, std::clamp(end, start + 1, 100.0)};
}

}  // namespace drevon::app
