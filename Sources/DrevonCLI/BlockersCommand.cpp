// drevon blockers <diskID|mountPath> [--json]: the processes that hold files open on a volume and so keep
// it from being ejected. It says "safe to eject" only when every mount point was looked at with root's
// rights; the boot volume "/" is never looked at, so a target that is or holds it never reads as safe.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Engine/VolumeEjectBlockerInspector.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {
namespace {

constexpr std::size_t kPathsShown = 5;

constexpr const char* kErrorPrefix = "Blocker inspection error: ";

constexpr std::string_view kOwnProcessesOnly =
    "Only your own processes were inspected: run as root to see those of every user.";

struct Targets {
    std::vector<std::string> shown;      // the heading's mount points: "/" is left out
    std::vector<std::string> inspected;  // "/" included, so that it is answered for
};

// The mounted volumes of the named disk, or the mount point named; a target that names neither is unusable,
// and one with no mounted volume cannot be answered.
Targets mountPointsOf(const std::string& target) {
    if (!namesDisk(target)) {
        if (!isMountPoint(target)) exitWithUnknownTarget(kErrorPrefix, target);
        return {{target}, {target}};
    }
    const auto reports = inspectDrives(target);
    if (reports.empty()) exitWithUnknownTarget(kErrorPrefix, target);
    Targets targets;
    for (const auto& volume : reports.front().physicalDisk.volumes) {
        if (!volume.mountPoint || volume.mountPoint->empty()) continue;
        targets.inspected.push_back(*volume.mountPoint);
        if (*volume.mountPoint != "/") targets.shown.push_back(*volume.mountPoint);
    }
    if (targets.inspected.empty()) exitWithError(kErrorPrefix, target + " has no mounted volume to inspect.");
    return targets;
}

void printText(const std::string& target, const std::vector<std::string>& mountPoints,
               const VolumeBlockerInspection& inspection) {
    printLine(fmt::format("Drevon Safe-Eject Blocker Inspector ({}): {} locking process(es)",
                          mountPoints.empty() ? target : fmt::format("{}", fmt::join(mountPoints, ", ")),
                          inspection.blockers.size()));
    if (inspection.isSafeToEject()) printLine("  ✅ Clean: No user processes holding open files — safe to eject.");
    if (inspection.isComplete() && !inspection.seesEveryUser) printLine(fmt::format("  ⚠ {}", kOwnProcessesOnly));
    for (const auto& process : inspection.blockers) {
        printLine(fmt::format("  • PID {} ({}) — {} open file(s)", process.pid, process.processName,
                              process.openFileCount()));
        for (std::size_t i = 0; i < std::min(kPathsShown, process.openPaths.size()); ++i) {
            printLine("      " + process.openPaths[i]);
        }
    }
}

}  // namespace

void DrevonCLI::runEjectBlockers(const CommandArguments& args) {
    const auto target = args.target();
    if (!target) exitWithUsage("Usage: drevon blockers <diskID-or-mountPath> [--json]");
    const auto mountPoints = mountPointsOf(*target);
    const auto inspection = VolumeEjectBlockerInspector().inspectBlockers(mountPoints.inspected);

    if (args.hasFlag("--json")) {
        // Root's answer stays the bare list. Anyone else's is an object, so a script that reads the list
        // cannot take "none of my processes" for "no process at all".
        printEncodedJson([&] {
            if (inspection.seesEveryUser) return host::encodeJson(inspection.blockers);
            host::Json answer = host::Json::object();
            host::encodeValue(answer["blockers"], inspection.blockers);
            answer["ownProcessesOnly"] = true;
            return host::serializeJson(answer);
        });
        if (inspection.isComplete() && !inspection.seesEveryUser) printErrorLine(kOwnProcessesOnly);
    } else {
        printText(*target, mountPoints.shown, inspection);
    }
    // A volume that could not be looked at may well be held open: that is never reported as safe.
    for (const auto& failure : inspection.failures) printErrorLine(kErrorPrefix + failure.localizedDescription());
    if (!inspection.isComplete()) exitWithStatus(1);
}

}  // namespace drevon::cli
