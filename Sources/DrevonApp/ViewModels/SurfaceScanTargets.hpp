#pragma once
// What a surface scan reads: the target chosen from the custom path or the selected drive, the mode that suits
// a drive, the protected boot disks, and the percent range a raw scan covers.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/Disks/DiskAliasTable.hpp"

namespace drevon::app {

struct SurfaceScanTarget {
    std::string path;  // a device path, a folder or a file
    std::string displayName;
    std::optional<std::string> driveID;  // the report the scan belongs to; none for a custom path
    bool isRawDevice = false;            // a device path of a whole disk or a partition
    bool isBootDisk = false;
    // Read instead when `path` holds too little to read: the boot volume itself for its home folder, which a
    // new account leaves next to empty.
    std::optional<std::string> fallbackPath;
};

struct SurfaceScanRange {
    double startPercent = 0;
    double endPercent = 100;
};

// "disk0" and every drive that holds the boot volume.
std::set<std::string> bootWholeDiskIDs(const std::vector<DriveDiagnosticReport>& reports);

// A device path as the user may give it on this machine ("/dev/sdb2", a /dev/disk/by-id link) as the system
// names it ("/dev/rdisk2s2"), so the boot-disk rules see every name of a disk. Other paths, and devices without
// an alias, stay as they are.
std::string aliasedSurfacePath(const std::string& path, const host::DiskAliasTable& aliases);

// The name a scan of a typed target goes by: the path as typed and, when the scan reads it under another name,
// that name beside it ("/dev/sdb (disk4)"); a path read as typed goes by its last component.
std::string typedTargetName(const std::string& typed, const std::string& scanned);

// The folder a file-based scan reads for a volume: its mount point, or the home folder for "/" (with "/" itself
// as the target's fallback).
std::string surfaceScanFolder(const std::string& mountPoint, const std::filesystem::path& home);

// `customPath` is trimmed; empty means the selected drive. None when there is nothing to scan.
std::optional<SurfaceScanTarget> resolveSurfaceTarget(const std::string& customPath, SurfaceScanMode mode,
                                                      const DriveDiagnosticReport* selectedDrive,
                                                      const std::set<std::string>& bootDiskIDs,
                                                      const std::filesystem::path& home);

// The drive's first mounted volume, named by the volume's name; none without one.
std::optional<SurfaceScanTarget> firstVolumeTarget(const DriveDiagnosticReport& drive,
                                                       const std::filesystem::path& home);

// The mode for a target handed over from outside: a mode that can read it stays; otherwise a folder gets the
// file scan and a file (a disk image) the image scan.
SurfaceScanMode modeForHandedOverTarget(SurfaceScanMode current, const std::string& path);

// Internal and boot drives are read through their files; an external drive without a mounted volume raw.
SurfaceScanMode recommendedSurfaceMode(SurfaceScanMode current, const DriveDiagnosticReport* selectedDrive);
// The deep mode for the custom path (trimmed) or, when it is empty, the selected drive.
SurfaceScanMode deepSurfaceMode(const std::string& customPath, const DriveDiagnosticReport* selectedDrive);

// 0 <= start < end <= 100, the range at least one point wide; values that are not numbers give the whole drive.
SurfaceScanRange clampedSurfaceRange(double startPercent, double endPercent);

}  // namespace drevon::app
