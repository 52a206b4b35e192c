#pragma once
// The surface scans that run, each with the drive its target lies on, so that a drive's removal stops exactly the
// scans of that drive and their late results are thrown away.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "HostPlatform/LockedFlag.hpp"

namespace drevon::app {

// The drive a scan target lies on: a raw device path ("/dev/rdisk4s2") names its whole disk; any other path lies on
// the drive of the deepest mount point that holds it, compared by whole path components. None when no report
// owns it.
std::optional<std::string> owningDriveID(std::string_view targetPath,
                                         const std::vector<DriveDiagnosticReport>& reports);

class SurfaceScanJobs {
public:
    struct Job {
        std::uint64_t id = 0;
        std::string targetPath;
        std::optional<std::string> driveID;  // the report id of the drive the target lies on
        // Polled by the scanning worker between reads.
        std::shared_ptr<host::LockedFlag> cancelFlag = std::make_shared<host::LockedFlag>();
        std::shared_ptr<host::LockedFlag> pauseFlag = std::make_shared<host::LockedFlag>();
        // Set when the drive went away: whatever the worker still returns belongs to nothing.
        bool discardResult = false;
    };

    const Job& begin(std::string targetPath, std::optional<std::string> driveID);
    // Stops every scan on the drive and throws their results away; the number of scans stopped.
    std::size_t cancelForDrive(const std::string& driveID);
    // Asks every scan to stop; their partial results still count.
    void cancelAll();
    // Pauses or resumes every scan.
    void setPaused(bool paused);
    // Ends the scan; true when its result is still wanted.
    bool finish(std::uint64_t id);
    // The scan while it runs; none once it ended.
    const Job* find(std::uint64_t id) const;

    bool isRunning() const { return !jobs_.empty(); }
    const std::vector<Job>& jobs() const { return jobs_; }

private:
    std::vector<Job> jobs_;
    std::uint64_t lastID_ = 0;
};

}  // namespace drevon::app
