/*
 * Finds the drive a scan target belongs to and keeps the list of running scans. A job enters with
 * begin(), is signalled through flags it shares with its worker, and leaves only with finish(),
 * also after a cancel. The list has no lock of its own, so its calls belong on one thread.
 */
#include "DrevonApp/ViewModels/SurfaceScanJobs.hpp"

#include <algorithm>

#include "HostPlatform/Linux/MountInfo.hpp"
#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"

namespace drevon::app {

std::optional<std::string> owningDriveID(std::string_view targetPath,
                                         const std::vector<DriveDiagnosticReport>& reports) {
    // A raw path is settled here: if no report has its whole disk, the mount points are not tried.
    if (pelorin::PrivilegedRawDeviceAccess::isRawDiskDevicePath(targetPath)) {
        const auto wholeDisk = pelorin::PrivilegedRawDeviceAccess::wholeDiskIdentifier(targetPath);
        const auto owner = std::ranges::find(reports, wholeDisk, &DriveDiagnosticReport::id);
        return owner == reports.end() ? std::nullopt : wholeDisk;
    }
    std::optional<std::string> owner;
    std::size_t deepest = 0;
    for (const auto& report : reports) {
        for (const auto& volume : report.physicalDisk.volumes) {
            if (!volume.mountPoint || volume.mountPoint->empty()) continue;
            const auto& mountPoint = *volume.mountPoint;
            // Matching mount points all contain the same path, so the longer is the deeper. For
            // "/mnt/data/x", "/mnt/data" (9) beats "/" (1) in either order.
            if (host::pathIsInside(targetPath, mountPoint) && (!owner || mountPoint.size() > deepest)) {
                owner = report.id;
                deepest = mountPoint.size();
            }
        }
    }
    return owner;
}

// The reference points into the vector, so a later begin() or finish() can invalidate it. Ids
// start at 1 and are not reused.
const SurfaceScanJobs::Job& SurfaceScanJobs::begin(std::string targetPath, std::optional<std::string> driveID) {
    Job job;
    job.id = ++lastID_;
    job.targetPath = std::move(targetPath);
    job.driveID = std::move(driveID);
    return jobs_.emplace_back(std::move(job));
}

std::size_t SurfaceScanJobs::cancelForDrive(const std::string& driveID) {
    std::size_t cancelled = 0;
    for (auto& job : jobs_) {
        // Jobs already discarded are skipped, so a repeated call returns 0. A job without a drive
        // matches no id.
        if (job.driveID != driveID || job.discardResult) continue;
        job.cancelFlag->set(true);
        job.pauseFlag->set(false);  // a paused worker must wake to see the stop
        job.discardResult = true;
        ++cancelled;
    }
    return cancelled;
}

// Leaves discardResult alone, so finish() still reports these results as wanted.
void SurfaceScanJobs::cancelAll() {
    for (auto& job : jobs_) {
        job.cancelFlag->set(true);
        job.pauseFlag->set(false);
    }
}

void SurfaceScanJobs::setPaused(bool paused) {
    for (auto& job : jobs_) job.pauseFlag->set(paused);
}

const SurfaceScanJobs::Job* SurfaceScanJobs::find(std::uint64_t id) const {
    const auto found = std::ranges::find(jobs_, id, &Job::id);
    return found == jobs_.end() ? nullptr : &*found;
}

bool SurfaceScanJobs::finish(std::uint64_t id) {
    const auto found = std::ranges::find(jobs_, id, &Job::id);
    if (found == jobs_.end()) return false;
    // Read before the erase, which invalidates the iterator.
    const bool wanted = !found->discardResult;
    jobs_.erase(found);
    return wanted;
}

}  // namespace drevon::app
