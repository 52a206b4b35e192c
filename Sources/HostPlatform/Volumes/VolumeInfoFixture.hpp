#pragma once

#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace host {

// volumes.json of a simulated machine: the recorded values keyed by mount point.
class FixtureVolumeInfo : public VolumeInfoSource {
public:
    explicit FixtureVolumeInfo(std::filesystem::path machineRoot);

    std::optional<VolumeInfo> volumeOf(const std::filesystem::path& path) override;

private:
    std::filesystem::path root_;
};

}  // namespace host
