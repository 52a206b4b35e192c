#pragma once
// What an eject-blocker inspection found, and which mount points it could not look at. An empty
// list of blockers means "nothing holds the volume" only when no mount point failed and every
// user's processes could be seen.

#include <string>
#include <vector>

#include "DrevonCore/Engine/VolumeBlockerProcess.hpp"

namespace drevon {

class VolumeBlockerInspectionFailure {
public:
    enum class Kind {
        lsofMissing,
        lsofNotStarted,
        // lsof ran but wrote an error, not just one of its warnings, to standard error.
        lsofReportedError,
        // "/": everything is open on it, and it is never ejected.
        bootVolume,
    };

    VolumeBlockerInspectionFailure(Kind kind, std::string mountPoint, std::string detail);

    Kind kind() const { return kind_; }
    const std::string& mountPoint() const { return mountPoint_; }
    // What the tool or the system said, as it said it.
    const std::string& detail() const { return detail_; }

    // In the interface language in effect, built when asked.
    std::string localizedDescription() const;

    bool operator==(const VolumeBlockerInspectionFailure&) const = default;

private:
    Kind kind_;
    std::string mountPoint_;
    std::string detail_;
};

struct VolumeBlockerInspection {
    std::vector<VolumeBlockerProcess> blockers;
    // Processes that started the inspection (the shell it was typed in, sudo) and hold the volume: a shell whose
    // working folder is on it. Not counted among the blockers, but the volume stays busy until they leave it.
    std::vector<VolumeBlockerProcess> launchers;
    std::vector<VolumeBlockerInspectionFailure> failures;  // in the order of the mount points
    // lsof ran with root's rights; without them it only sees the processes of the user who ran it.
    bool seesEveryUser = true;

    // Every mount point was looked at, so the blocker list is the whole truth for the processes seen.
    bool isComplete() const { return failures.empty(); }
    bool isSafeToEject() const { return isComplete() && seesEveryUser && blockers.empty() && launchers.empty(); }

    bool operator==(const VolumeBlockerInspection&) const = default;
};

}  // namespace drevon
