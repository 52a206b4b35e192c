// drevon blockers <diskID|mountPath> [--json]: the processes that hold files open on a volume and so keep
// it from being ejected. It says "safe to eject" only when every mount point was looked at with root's
// rights; the boot volume "/" is never looked at, so a target that is or holds it never reads as safe.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <optional>
#include <string>
#include <vector>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/OwnProcessesOnly.hpp"
#include "DrevonCore/Engine/VolumeEjectBlockerInspector.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/CommandProbeWait.hpp"

namespace drevon::cli {
namespace {

constexpr std::size_t kPathsShown = 5;

constexpr const char* kErrorPrefix = "Blocker inspection error: ";


struct Targets {
    std::vector<std::string> shown;      // the heading's mount points: "/" is left out
    std::vector<std::string> inspected;  // "/" included, so that it is answered for
};

// The volumes of the named disk (with the volumes of its containers), or the named partition's, from the disk
// list alone: naming a disk's volumes reads no drive, and waits for no other disk's probe.
std::vector<ferrow::DiskVolumeInfo> volumesOf(const std::string& target) {
    // Told before the first look at the disks, which then reads of every other disk image only what names it; a
    // kernel name is told once its alias is known, to the disk list.
    const auto typed = typedDiskName(target);
    host::waitForOneDisk(typed);
    const auto identifier = normalizedDiskIdentifier(target);
    if (identifier != typed) host::waitForOneDisk(identifier);
    const auto disk = listedDiskNamed(identifier);
    if (!disk) exitWithUnknownTarget(kErrorPrefix, target);
    // A whole disk without partitions lists a volume only while its file system is mounted: unmounted, it is
    // still the disk named, with nothing mounted to inspect.
    auto volumes = disk->volumes;
    if (identifier == disk->id) return volumes;
    std::erase_if(volumes, [&](const auto& volume) { return volume.id != identifier; });
    if (volumes.empty()) exitWithUnknownTarget(kErrorPrefix, target);
    return volumes;
}

// The mounted volumes of the named disk or partition, or the mount point named; a target that names neither
// is unusable, and one with no mounted volume cannot be answered.
Targets mountPointsOf(const std::string& target) {
    if (!namesDisk(target)) {
        if (!isMountPoint(target)) exitWithUnknownTarget(kErrorPrefix, target);
        return {{target}, {target}};
    }
    Targets targets;
    for (const auto& volume : volumesOf(target)) {
        if (!volume.mountPoint || volume.mountPoint->empty()) continue;
        targets.inspected.push_back(*volume.mountPoint);
        if (*volume.mountPoint != "/") targets.shown.push_back(*volume.mountPoint);
    }
    if (targets.inspected.empty()) {
        exitWithError(kErrorPrefix, host::shownDevicePath(normalizedDiskIdentifier(target)) +
                                        " has no mounted volume to inspect.");
    }
    return targets;
}

void printText(const std::string& target, const std::vector<std::string>& mountPoints,
               const VolumeBlockerInspection& inspection) {
    printLine(fmt::format("Drevon Safe-Eject Blocker Inspector ({}): {} locking process(es)",
                          mountPoints.empty() ? target : fmt::format("{}", fmt::join(mountPoints, ", ")),
                          inspection.blockers.size()));
    if (inspection.isSafeToEject()) printLine("  ✅ Clean: No user processes holding open files — safe to eject.");
    if (!inspection.seesEveryUser) printLine(fmt::format("  ⚠ {}", kOwnProcessesOnly));
    for (const auto& process : inspection.blockers) {
        printLine(fmt::format("  • PID {} ({}) — {} open file(s)", process.pid, process.processName,
                              process.openFileCount()));
        for (std::size_t i = 0; i < std::min(kPathsShown, process.openPaths.size()); ++i) {
            printLine("      " + process.openPaths[i]);
        }
    }
    // The shell this was typed in holds the volume only while the user stays in it, but it does hold it.
    for (const auto& process : inspection.launchers) {
        printLine(fmt::format("  ⚠ PID {} ({}), which started this command, holds the volume too (its working folder "
                              "or open files): leave the volume in it (cd /) before ejecting.",
                              process.pid, process.processName));
    }
}

}  // namespace

void DrevonCLI::runEjectBlockers(const CommandArguments& args) {
    const auto typed = args.target();
    const auto target = typed ? std::optional(volumeTarget(*typed)) : std::nullopt;
    if (!target || target->empty()) exitWithUsage("Usage: drevon blockers <diskID-or-mountPath> [--json]");
    const auto mountPoints = mountPointsOf(*target);
    const auto inspection = VolumeEjectBlockerInspector().inspectBlockers(mountPoints.inspected);
    // A volume that could not be looked at may well be held open: a count or a list for the rest would read
    // as the whole answer, so only the failures are told.
    if (!inspection.isComplete()) {
        for (const auto& failure : inspection.failures) printErrorLine(kErrorPrefix + failure.localizedDescription());
        exitWithStatus(1);
    }

    if (args.hasFlag("--json")) {
        // One shape for every caller; "ownProcessesOnly" keeps a script from taking "none of my processes"
        // for "no process at all", and "startedThisCommand" names the shell that holds the volume, as the text does.
        printEncodedJson([&] {
            auto answer = ownProcessesDocument("blockers", inspection.blockers, inspection.seesEveryUser);
            host::encodeValue(answer["startedThisCommand"], inspection.launchers);
            return host::serializeJson(answer);
        });
        if (!inspection.seesEveryUser) printErrorLine(kOwnProcessesOnly);
    } else {
        printText(*target, mountPoints.shown, inspection);
    }
}

}  // namespace drevon::cli
