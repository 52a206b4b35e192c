#pragma once
// Which processes hold files open on a drive's volumes, so the user knows what to quit before an
// eject. It only looks: the processes found are never signalled or touched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Engine/ExternalToolRunner.hpp"
#include "DrevonCore/Engine/VolumeBlockerInspection.hpp"

namespace drevon {

class VolumeEjectBlockerInspector {
public:
    // lsof of this machine (or the simulated machine's recordings).
    VolumeEjectBlockerInspector();
    explicit VolumeEjectBlockerInspector(std::shared_ptr<const ExternalToolRunner> tools);

    // One lsof run per mount point, one after the other (empty texts are skipped), merged by
    // process: the processes holding most paths first, then by name. This process never appears, nor do its
    // helpers (lsof runs in "/"); the processes that started it are listed apart, as launchers.
    // Mount points lsof could not inspect, and "/", which is never inspected, are listed as failures,
    // never taken for idle ones. Blocks until every run has ended; never throws.
    VolumeBlockerInspection inspectBlockers(const std::vector<std::string>& mountPoints) const;

    // The records of one run's field output (-F pcn), at most 25 distinct paths per process,
    // leaving out `excludingPID`: most paths first, then the smaller pid.
    static std::vector<VolumeBlockerProcess> parseLsofFieldOutput(std::string_view output,
                                                                  std::optional<std::int32_t> excludingPID);

    // The lines of lsof's standard error that are more than its warnings; empty when the run was
    // good. lsof exits with 1 also when nothing is open, so its status tells nothing.
    static std::string lsofErrorText(std::string_view standardError);

private:
    std::shared_ptr<const ExternalToolRunner> tools_;
};

}  // namespace drevon
