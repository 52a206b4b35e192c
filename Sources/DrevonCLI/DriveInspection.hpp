#pragma once
// The inspection every drive command starts from, always with the same fixed settings: the
// application's saved settings are never read by the tool.

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"

namespace drevon::cli {

// 55 °C warning, 68 °C critical, health threshold 80.
SmartMonitorSettings inspectionSettings();

// The reports whose identifier equals `identifier`, which is already normalised.
std::vector<DriveDiagnosticReport> reportsNamed(std::vector<DriveDiagnosticReport> reports,
                                                const std::string& identifier);

// Every physical drive in the engine's order; with a target, only the drive whose identifier equals
// it once normalised (none when nothing matches).
std::vector<DriveDiagnosticReport> inspectDrives(const std::optional<std::string>& target = std::nullopt);

// The same for a command that covers physical drives only: a target that matches no drive is refused
// (refuseUnmatchedDrive), so the result holds exactly one drive when a target is given. `beforeRefusing` ends the
// work the command runs beside the inspection, which the refusal's exit must not cut short.
std::vector<DriveDiagnosticReport> inspectPhysicalDrives(std::string_view command,
                                                         const std::optional<std::string>& target,
                                                         const std::function<void()>& beforeRefusing = {});

// Ends a command that takes at most one disk and no option with a value (status, triage, selftest) when it was
// given a second (status 2): a second disk is refused rather than passed over.
void refuseSecondDisk(std::string_view command, const CommandArguments& args);

// A look at the kernel log's last day, run beside the inspection: the same look check and triage take.
std::future<KernelLogScan> kernelLogBesideInspection();

// Refuses a normalised identifier that matched no physical drive, with a sentence on standard error and exit
// status 2: a disk image or a partition as what it is (its node with its alias), anything else as no disk at
// all, named as `typed` (an alias made up from a device name that does not exist would name nothing the user
// knows).
[[noreturn]] void refuseUnmatchedDrive(std::string_view command, const std::string& identifier,
                                       std::string_view typed);

// Every disk the system lists, disk images included, with its partitions and volumes (a physical disk's with
// those of its containers); no drive is read.
std::vector<ferrow::PhysicalDiskInfo> listedDisks();

// The listed disk a normalised identifier names (the whole disk or one of its partitions); none when it
// names no listed disk.
std::optional<ferrow::PhysicalDiskInfo> listedDiskNamed(const std::string& identifier);

// A target that does not begin with "/", or begins with "/dev/", names a disk; any other path a mount point.
bool namesDisk(const std::string& target);

// A disk or volume as typed, ready for namesDisk: white space around it trimmed, and a path to a folder
// ("/media/usb/", "usb", "./usb") made the absolute path it leads to, so it can equal a mount point. A disk
// name ("disk2s1", "sdb", "/dev/sdb1") comes back trimmed.
std::string volumeTarget(const std::string& typed);

// Whether a volume is mounted exactly at `path` (not merely somewhere above it).
bool isMountPoint(const std::string& path);

}  // namespace drevon::cli
