/*
 * Runs lsof once per mount point and gathers the processes that hold files there. Each run's error
 * text and field output go through the two static parsers, and the parsed records are merged by
 * pid into one of two tables, blockers or launchers. A mount point that cannot be fully inspected
 * adds a failure and the loop goes on, so one bad mount point does not hide the results of the
 * others. The tables are sorted once, after the last run.
 */
#include "DrevonCore/Engine/VolumeEjectBlockerInspector.hpp"

#include <unistd.h>

#include <algorithm>
#include <map>

#include "HostPlatform/LocalizedCompare.hpp"
#include "HostPlatform/Processes/ProcessAncestry.hpp"
#include "HostPlatform/ToolPaths.hpp"

namespace drevon {
namespace {

constexpr const char* kLsof = "/usr/sbin/lsof";

// Processes merged over several runs, in the order they were first seen.
class BlockerTable {
public:
    void merge(const VolumeBlockerProcess& parsed) {
        const auto found = index_.find(parsed.pid);
        if (found == index_.end()) {
            index_.emplace(parsed.pid, records_.size());
            records_.push_back(parsed);
            return;
        }
        // A process open on two volumes stays one record with the distinct paths of both, so a
        // merged list may grow past the 25 paths of a single run.
        auto& paths = records_[found->second].openPaths;
        for (const auto& path : parsed.openPaths) {
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
        }
    }

    // Callable on an expiring table only: sorting moves the records away from the positions kept
    // in index_, so no merge may follow.
    std::vector<VolumeBlockerProcess> sorted() && {
        std::stable_sort(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
            if (a.openPaths.size() != b.openPaths.size()) return a.openPaths.size() > b.openPaths.size();
            return host::localizedStandardCompare(a.processName, b.processName) < 0;
        });
        return std::move(records_);
    }

private:
    // Maps a pid to its position in records_, which stays valid while records are only appended.
    std::map<std::int32_t, std::size_t> index_;
    std::vector<VolumeBlockerProcess> records_;
};

}  // namespace

VolumeEjectBlockerInspector::VolumeEjectBlockerInspector() : VolumeEjectBlockerInspector(ExternalToolRunner::system()) {}

VolumeEjectBlockerInspector::VolumeEjectBlockerInspector(std::shared_ptr<const ExternalToolRunner> tools)
    : tools_(std::move(tools)) {}

VolumeBlockerInspection VolumeEjectBlockerInspector::inspectBlockers(const std::vector<std::string>& mountPoints) const {
    using Failure = VolumeBlockerInspectionFailure;
    VolumeBlockerInspection inspection;
    const auto lsof = host::toolPath(kLsof);
    // Asked once for the whole inspection. When lsof is missing, each mount point still gets its
    // own failure.
    const bool lsofPresent = tools_->isExecutableFile(lsof);
    const std::int32_t ownPID = ::getpid();
    inspection.seesEveryUser = ::geteuid() == 0;

    // The shell, sudo or terminal this inspection was started from are set apart from the blockers.
    const auto ancestors = host::ancestorPids();
    BlockerTable table;
    BlockerTable launchers;
    for (const auto& mountPoint : mountPoints) {
        if (mountPoint.empty()) continue;
        // The root volume is never ejected, and everything is open on it.
        if (mountPoint == "/") {
            inspection.failures.emplace_back(Failure::Kind::bootVolume, mountPoint, "");
            continue;
        }
        if (!lsofPresent) {
            inspection.failures.emplace_back(Failure::Kind::lsofMissing, mountPoint, lsof.string());
            continue;
        }
        vyra::VyraProcessResult result;
        try {
            // Started in "/": run from inside the volume, lsof and the child it forks would hold it themselves.
            result = tools_->runIn("/", lsof, {"-n", "-P", "-F", "pcn", "+f", "--", mountPoint});
        } catch (const std::exception& e) {
            inspection.failures.emplace_back(Failure::Kind::lsofNotStarted, mountPoint, e.what());
            continue;
        }
        // No continue here: lsof may report an error and still print processes. Those are kept,
        // while the failure makes isComplete() false.
        if (auto error = lsofErrorText(result.stderrString()); !error.empty()) {
            inspection.failures.emplace_back(Failure::Kind::lsofReportedError, mountPoint, std::move(error));
        }
        for (const auto& parsed : parseLsofFieldOutput(result.stdoutString(), ownPID)) {
            const bool launcher = std::find(ancestors.begin(), ancestors.end(), parsed.pid) != ancestors.end();
            (launcher ? launchers : table).merge(parsed);
        }
    }
    inspection.blockers = std::move(table).sorted();
    inspection.launchers = std::move(launchers).sorted();
    return inspection;
}

}  // namespace drevon
