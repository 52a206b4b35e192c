// drevon verify <diskID|mountPath>: the read-only file-system check of a volume or disk. The target
// must name a known disk, partition or mounted volume before anything runs.

#include <algorithm>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Engine/VolumeIntegrityEngine.hpp"

namespace drevon::cli {
namespace {

constexpr const char* kUsage = "Usage: drevon verify <disk-id-or-mount-path>";

bool namesKnownDiskOrPartition(const std::string& target) {
    const auto identifier = normalizedDiskIdentifier(target);
    return std::ranges::any_of(inspectDrives(), [&](const DriveDiagnosticReport& report) {
        return report.id == identifier ||
               std::ranges::any_of(report.physicalDisk.volumes,
                                   [&](const ferrow::DiskVolumeInfo& volume) { return volume.id == identifier; });
    });
}

}  // namespace

void DrevonCLI::runVerify(const CommandArguments& args) {
    const auto target = args.first();
    // The target goes to the system's checker: one that reads as an option never gets there.
    if (!target || target->starts_with("-")) exitWithUsage(kUsage);
    const bool known = namesDisk(*target) ? namesKnownDiskOrPartition(*target) : isMountPoint(*target);
    if (!known) exitWithUnknownTarget("Volume verification error: ", *target);

    const auto report = VolumeIntegrityEngine().verifyVolume(*target, *target);
    printLine("Volume Verification [" + std::string(report.passed ? "PASSED" : "FAILED") + "]: " + report.summaryEN);
    for (const auto& issue : report.detectedIssues) printLine("  ⚠ " + issue);
    if (!report.passed) exitWithStatus(1);
}

}  // namespace drevon::cli
