#pragma once
// The disk utility of a simulated machine: the recorded documents, byte for byte, and the recorded
// outcomes of the disk commands (diskutil/ in the machine folder).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/DiskUtility/DiskUtilityCommand.hpp"
#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace host {

class DiskUtilityReplay {
public:
    explicit DiskUtilityReplay(std::filesystem::path machineRoot);

    ToolAnswer run(const DiskUtilityCommand& command) const;

private:
    // The recorded identifier a target names: an identifier in any /dev form, or a recorded mount point.
    std::optional<std::string> identifierOf(std::string_view target) const;
    ToolAnswer aliasTable() const;
    ToolAnswer commandOutcome(const DiskUtilityCommand& command) const;
    ToolAnswer usualOutcome(DiskUtilityVerb verb, const std::string& identifier) const;

    std::filesystem::path root_;
};

}  // namespace host
