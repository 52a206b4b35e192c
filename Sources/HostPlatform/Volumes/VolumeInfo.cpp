/*
 * Builds a new source for each question: recorded values when a simulated machine root is set, the
 * live Linux look otherwise, so a lookup keeps no state.
 */
#include "HostPlatform/Volumes/VolumeInfo.hpp"

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Volumes/VolumeInfoFixture.hpp"
#include "HostPlatform/Volumes/VolumeInfoLinux.hpp"

namespace host {

std::unique_ptr<VolumeInfoSource> makeVolumeInfoSource() {
    if (const auto machine = simulatedMachineRoot()) return std::make_unique<FixtureVolumeInfo>(*machine);
    return std::make_unique<LinuxVolumeInfo>();
}

std::optional<VolumeInfo> volumeInfo(const std::filesystem::path& path) { return makeVolumeInfoSource()->volumeOf(path); }

}  // namespace host
